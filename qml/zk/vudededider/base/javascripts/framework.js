// Support: the user interface's only door to the local database and to the
// service's web hosts. Imported without ".pragma library" on purpose: every
// importing file gets its own copy and reaches its own `window` and
// `pageStack`, so nothing lasting may be kept in script variables; what must
// outlive a call lives in the database or on the shell window.
.import QtQuick.LocalStorage 2.15 as Sql
.import ZkNative 1.0 as Native
.import "answers.js" as Answers
.import "outside.js" as Outside

// ---------------------------------------------------------------------------
// Shell access

function shell() {
    return typeof window !== "undefined" && window ? window : null;
}

function currentUser() {
    var w = shell();
    return w && w.currentUser !== undefined && w.currentUser !== null ? String(w.currentUser) : "";
}

function sessionPassword() {
    var w = shell();
    return w && w.sessionPassword ? String(w.sessionPassword) : "";
}

// Cancel and log-out both go through the shell's logout(), which calls this;
// answers to requests made before it are then dropped.
function sessionEpoch() {
    var w = shell();
    return w && typeof w.sessionEpoch === "number" ? w.sessionEpoch : 0;
}

// The session's requests whose answers nothing would read any more are given
// up here, their connections closed: a host that keeps sending would
// otherwise hold one for up to an hour. Those whose answers are still
// recorded after a log-out go on.
function endSession() {
    var w = shell();
    if (w && typeof w.sessionEpoch === "number")
        w.sessionEpoch = w.sessionEpoch + 1;
    var given = giveUpRequests(w, function (r) { return r.endsWithSession; });
    if (given)
        console.log("Support: requests given up at the end of the session:", given);
}

// Requests still on the wire are listed on the shell window that was current
// when they were sent. The shell abandons them when the program quits and
// when it is destroyed (a reload on a language change): their answers would
// otherwise run script against a tree that no longer exists.
function trackRequest(w, handle) {
    if (!w || w.pendingRequests === undefined)
        return;
    var list = w.pendingRequests || [];
    list.push(handle);
    w.pendingRequests = list;
}

function untrackRequest(w, handle) {
    if (!w || !w.pendingRequests)
        return;
    var list = w.pendingRequests;
    var i = list.indexOf(handle);
    if (i < 0)
        return;
    list.splice(i, 1);
    w.pendingRequests = list;
}

// The requests listed on `w` that `pick` chooses (every one without it) are
// taken off the list and given up, without running their handlers; returns
// how many.
function giveUpRequests(w, pick) {
    if (!w || !w.pendingRequests)
        return 0;
    var all = w.pendingRequests;
    var given = pick ? all.filter(pick) : all;
    w.pendingRequests = pick ? all.filter(function (r) { return !pick(r); }) : [];
    for (var i = 0; i < given.length; ++i)
        given[i].cancel();
    return given.length;
}

function abandonRequests(w) {
    var given = giveUpRequests(w);
    if (given)
        console.log("Support: requests abandoned:", given);
}

// ---------------------------------------------------------------------------
// Database

var tableDefinitions = {
    accounts: "CREATE TABLE IF NOT EXISTS accounts(id INTEGER PRIMARY KEY AUTOINCREMENT, "
        + "acc_id TEXT NOT NULL, active INTEGER, display_name TEXT, priority INTEGER, "
        + "reg_uri TEXT, reg_timeout INTEGER, ka_interval INTEGER, proxy TEXT, realm TEXT, "
        + "username TEXT, datatype INTEGER, data TEXT, sip_encrypt BOOLEAN, savepwd BOOLEAN, "
        + "autologin BOOLEAN, lastlogintime INTEGER, theme TEXT)",
    sipconfig: "CREATE TABLE IF NOT EXISTS sipconfig(id INTEGER PRIMARY KEY AUTOINCREMENT, "
        + "configkey TEXT NOT NULL, configvalue TEXT)",
    contacts: "CREATE TABLE IF NOT EXISTS contacts(id INTEGER PRIMARY KEY AUTOINCREMENT, "
        + "accountid INTEGER, addresstype INTEGER, memo TEXT, department TEXT, name TEXT, "
        + "deviceType INTEGER, e164 TEXT, shorte164 TEXT, nodeid INTEGER)",
    calllog: "CREATE TABLE IF NOT EXISTS calllog(id INTEGER PRIMARY KEY AUTOINCREMENT, "
        + "avatar TEXT, contact TEXT, number TEXT, direction INTEGER, date TIMESTAMP, "
        + "duration INTEGER, username TEXT)",
    callback: "CREATE TABLE IF NOT EXISTS callback(id INTEGER PRIMARY KEY AUTOINCREMENT, "
        + "type INT, number TEXT)",
    newsfeed: "CREATE TABLE IF NOT EXISTS newsfeed(id INTEGER PRIMARY KEY AUTOINCREMENT, "
        + "category TEXT, subcategory TEXT, feed TEXT, categoryorder INT)",
    message: "CREATE TABLE IF NOT EXISTS message(id INTEGER PRIMARY KEY AUTOINCREMENT, "
        + "sender TEXT, receiver TEXT, contact TEXT, body TEXT, mimetype TEXT, type INT, "
        + "date INT, status INT, read BOOLEAN, fullsender TEXT)"
};

var rowCap = 200;

function openDb() {
    return Sql.LocalStorage.openDatabaseSync("OrbafonDB", "1.0", "Orbafon User Database", 1000000);
}

// Half a surrogate pair has no form in the database's encoding: stored as it
// is, it turns into another character and swallows the one after it. It is
// kept as the replacement character instead.
function wellFormed(text) {
    if (!/[\uD800-\uDFFF]/.test(text))
        return text;
    var out = "";
    var from = 0;
    for (var i = 0; i < text.length; ++i) {
        var c = text.charCodeAt(i);
        if (c < 0xD800 || c > 0xDFFF)
            continue;
        if (c <= 0xDBFF && i + 1 < text.length) {
            var d = text.charCodeAt(i + 1);
            if (d >= 0xDC00 && d <= 0xDFFF) {
                ++i;
                continue;
            }
        }
        out += text.substring(from, i) + "\uFFFD";
        from = i + 1;
    }
    return out + text.substring(from);
}

// Script booleans are kept as the texts "true" and "false"; undefined binds
// as null.
function bindable(v) {
    if (v === true)
        return "true";
    if (v === false)
        return "false";
    if (v === undefined)
        return null;
    if (typeof v === "string")
        return wellFormed(v);
    return v;
}

// The engine binds an empty text as NULL; an empty value goes into the
// statement as the constant '' instead (no statement here holds a "?" of
// its own), so empty stays empty and null stays null.
function exec(tx, sql, args) {
    var pieces = sql.split("?");
    var text = pieces[0];
    var bound = [];
    for (var i = 0; i < pieces.length - 1; ++i) {
        var v = bindable(args[i]);
        if (v === "") {
            text += "''";
        } else {
            text += "?";
            bound.push(v);
        }
        text += pieces[i + 1];
    }
    return tx.executeSql(text, bound);
}

function ensureTables(tx, names) {
    for (var i = 0; i < names.length; ++i)
        tx.executeSql(tableDefinitions[names[i]]);
}

// SQLite's own words for a store that cannot take a write: a full disk, a
// read-only file or folder, a failing device; and the engine's for a commit
// that did not go through.
var storageRefusal = /database or disk is full|readonly database|disk I\/O error|unable to open database file|SQL transaction failed/i;

// A write the store refused is lost whatever the caller does; the caller's
// handler goes on (a call that ended must still leave the in-call side), the
// log gets SQLite's error and the user hears of it from the main window,
// once a run.
function storageRefused(e) {
    if (!e || typeof e.code !== "number" || !storageRefusal.test(String(e.message)))
        return false;
    console.warn("Support: the local database refused a write:", e.message);
    if (typeof mainWindow !== "undefined" && mainWindow && mainWindow.reportStorageFailure)
        mainWindow.reportStorageFailure(String(e.message));
    return true;
}

var nothingStored = {
    rows: { length: 0, item: function () { return undefined; } },
    rowsAffected: 0
};

// A transaction that only reads: a table the store could not make reads as
// empty, and so does every table when there is no store to read (tx null).
// A write stops at its first statement, which marks it refused.
function readingOnly(tx, outcome) {
    return {
        executeSql: function (sql, args) {
            if (!/^\s*SELECT\b/i.test(sql)) {
                outcome.refused = true;
                throw new Error("the local database takes no writes");
            }
            if (!tx)
                return nothingStored;
            try {
                return tx.executeSql(sql, args);
            } catch (e) {
                if (/no such table/i.test(String(e.message)))
                    return nothingStored;
                throw e;
            }
        }
    };
}

// fn(tx) once more after the store refused it, reading what is there: the
// pages then show what the store holds, or nothing, instead of failing on a
// missing result. A write stays refused: undefined, as before.
function readWhatIsThere(fn) {
    var outcome = { refused: false };
    var out;
    try {
        openDb().readTransaction(function (tx) {
            out = fn(readingOnly(tx, outcome));
        });
        return out;
    } catch (e) {
        if (outcome.refused)
            return undefined;
    }
    try {
        return fn(readingOnly(null, outcome));
    } catch (e2) {
        return undefined;
    }
}

// Runs fn(tx) in one transaction. The engine commits whatever ran before an
// error unless told otherwise, so the work sits in a savepoint that is
// rolled back before the error travels on to the caller. Errors that mean
// the store refused the write do not travel on: a write's result is
// undefined, a reading gets what the store still shows (readWhatIsThere).
function write(tables, fn) {
    var out;
    var failure = null;
    try {
        openDb().transaction(function (tx) {
            tx.executeSql("SAVEPOINT zk_work");
            try {
                ensureTables(tx, tables);
                out = fn(tx);
            } catch (e) {
                failure = e;
                // After a full disk or an I/O error SQLite has rolled the
                // whole transaction back itself; the savepoint is gone then,
                // and its error must not hide the one that counts.
                try {
                    tx.executeSql("ROLLBACK TO zk_work");
                } catch (gone) {
                }
                throw e;
            }
        });
    } catch (e) {
        // The engine's complaint about the commit that follows a failure
        // may have taken the place of the failure itself.
        var error = failure || e;
        if (storageRefused(error))
            return readWhatIsThere(fn);
        throw error;
    }
    return out;
}

// Rows copied out of the engine's result, so they stay valid after the
// transaction; shaped like a result set (rows.length, rows.item(i)).
function copyRows(rs) {
    var list = [];
    for (var i = 0; i < rs.rows.length; ++i) {
        var src = rs.rows.item(i);
        var row = {};
        for (var k in src)
            row[k] = src[k];
        list.push(row);
    }
    return list;
}

function resultSet(list) {
    return {
        rows: {
            length: list.length,
            item: function (i) { return list[i]; }
        }
    };
}

function resultOrNull(list) {
    return list.length > 0 ? resultSet(list) : null;
}

function likePattern(needle) {
    var n = needle === null || needle === undefined ? "" : String(needle);
    return "%" + n.replace(/[\\%_]/g, "\\$&") + "%";
}

function now() {
    return new Date().getTime();
}

// ---------------------------------------------------------------------------
// Accounts

function protectPassword(password, savepwd) {
    if (savepwd !== true && savepwd !== "true")
        return "";
    if (!password)
        return "";
    // An empty result means the key store failed: save nothing rather than
    // fall back to the plain text.
    return Native.SecureStore.protect(String(password));
}

function createAccountTable() {
    write(["accounts"], function () {});
}

function accountExists(username) {
    return write(["accounts"], function (tx) {
        return exec(tx, "SELECT id FROM accounts WHERE username = ?", [username]).rows.length > 0;
    });
}

function getAccounts() {
    var list = write(["accounts"], function (tx) {
        return copyRows(exec(tx, "SELECT id, username, data, savepwd, autologin, sip_encrypt AS sipencrypt "
                                 + "FROM accounts ORDER BY lastlogintime DESC, id ASC", []));
    });
    for (var i = 0; i < list.length; ++i)
        list[i].data = list[i].data ? Native.SecureStore.unprotect(String(list[i].data)) : "";
    return resultSet(list);
}

function getAccountIdByName(username) {
    return write(["accounts"], function (tx) {
        var rs = exec(tx, "SELECT id FROM accounts WHERE username = ? ORDER BY id", [username]);
        return rs.rows.length > 0 ? rs.rows.item(0).id : -1;
    });
}

function getAccountRsByName(username) {
    return write(["accounts"], function (tx) {
        return resultOrNull(copyRows(exec(tx, "SELECT * FROM accounts WHERE username = ? ORDER BY id", [username])));
    });
}

function getAccountTheme(username) {
    return write(["accounts"], function (tx) {
        var rs = exec(tx, "SELECT theme FROM accounts WHERE username = ? ORDER BY id", [username]);
        if (rs.rows.length === 0 || rs.rows.item(0).theme === null)
            return "";
        return String(rs.rows.item(0).theme);
    });
}

function updateAccountTheme(username, themename) {
    write(["accounts"], function (tx) {
        exec(tx, "UPDATE accounts SET theme = ? WHERE username = ?", [themename, username]);
    });
}

function addAccount(username, password, savepwd, sipencrypt, autologin, reg_uri) {
    var data = protectPassword(password, savepwd);
    write(["accounts"], function (tx) {
        exec(tx, "INSERT INTO accounts VALUES(NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
             ["<sip:" + username + "@" + reg_uri + ">", 1, username, 100, reg_uri, 900, 0,
              "sip:" + reg_uri, "*", username, 0, data, sipencrypt, savepwd, autologin, now(), ""]);
    });
}

function updateAccount(username, password, savepwd, sipencrypt, autologin, reg_uri) {
    var data = protectPassword(password, savepwd);
    write(["accounts"], function (tx) {
        exec(tx, "UPDATE accounts SET data = ?, savepwd = ?, sip_encrypt = ?, autologin = ?, reg_uri = ?, "
                 + "lastlogintime = ? WHERE username = ?",
             [data, savepwd, sipencrypt, autologin, reg_uri, now(), username]);
    });
}

// Only the Auto Login choice, saved as the user changes it rather than at
// the next successful log-in.
function setAccountAutoLogin(username, autologin) {
    write(["accounts"], function (tx) {
        exec(tx, "UPDATE accounts SET autologin = ? WHERE username = ?", [autologin === true || autologin === "true", username]);
    });
}

function deleteAccount(accountid) {
    write(["accounts", "calllog", "contacts"], function (tx) {
        var rs = exec(tx, "SELECT username FROM accounts WHERE id = ?", [accountid]);
        if (rs.rows.length > 0)
            exec(tx, "DELETE FROM calllog WHERE username = ?", [rs.rows.item(0).username]);
        exec(tx, "DELETE FROM contacts WHERE accountid = ?", [accountid]);
        exec(tx, "DELETE FROM accounts WHERE id = ?", [accountid]);
    });
}

// ---------------------------------------------------------------------------
// Settings

var configSeeds = [
    ["speaker_level", "1.0"], ["mic_level", "1.0"], ["account_id", ""], ["account_pwd", ""],
    ["account_autologin", ""], ["capture_dev", "-1"], ["playback_dev", "-1"], ["background", ""],
    ["network", "-1"]
];

function iniConfigData(reinit) {
    write(["sipconfig"], function (tx) {
        if (reinit === true || reinit === "true")
            exec(tx, "DELETE FROM sipconfig", []);
        if (exec(tx, "SELECT count(*) AS n FROM sipconfig", []).rows.item(0).n > 0)
            return;
        for (var i = 0; i < configSeeds.length; ++i)
            exec(tx, "INSERT INTO sipconfig VALUES(NULL, ?, ?)", configSeeds[i]);
    });
}

function getConfigValue(key, defaultValue) {
    return write(["sipconfig"], function (tx) {
        var rs = exec(tx, "SELECT configvalue FROM sipconfig WHERE configkey = ? ORDER BY id", [key]);
        if (rs.rows.length === 0)
            return defaultValue;
        var v = rs.rows.item(0).configvalue;
        return v === null ? v : String(v);
    });
}

function updateConfigValue(key, value) {
    write(["sipconfig"], function (tx) {
        exec(tx, "UPDATE sipconfig SET configvalue = ? WHERE configkey = ?", [value, key]);
    });
}

// ---------------------------------------------------------------------------
// Contacts

function currentAccountId(tx) {
    var rs = exec(tx, "SELECT id FROM accounts WHERE username = ? ORDER BY id", [currentUser()]);
    return rs.rows.length > 0 ? rs.rows.item(0).id : -1;
}

function createSipcontactsTable() {
    write(["contacts"], function () {});
}

function insertContactRow(tx, addressType, accountId, memo, department, name, deviceType, e164, shorte164, nodeid) {
    return exec(tx, "INSERT INTO contacts VALUES(NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                [accountId, addressType, memo, department, name, deviceType, e164, shorte164, nodeid]).insertId;
}

function addContactLocal(addressType, accountId, memo, department, name, deviceType, e164, shorte164, nodeid) {
    return write(["contacts"], function (tx) {
        return insertContactRow(tx, addressType, accountId, memo, department, name, deviceType, e164, shorte164, nodeid);
    });
}

function deleteUserContacts(accountid) {
    if (accountid === -1 || accountid === "-1")
        return;
    write(["contacts"], function (tx) {
        exec(tx, "DELETE FROM contacts WHERE accountid = ?", [accountid]);
    });
}

function addContact(addressType, accountId, memo, department, name, deviceType, e164, shorte164, nodeid) {
    var rowId = addContactLocal(addressType, accountId, memo, department, name, deviceType, e164, shorte164, nodeid);
    directLogin(currentUser(), sessionPassword(), function () {
        var params = [["addressType", addressType], ["deviceType", deviceType], ["e164", e164], ["id", "-1"],
                      ["name", name], ["type", "1"], ["department", department], ["memo", memo],
                      ["shortE164", shorte164], ["show", "nodeid"]];
        function record(text) {
            var answer = Answers.parseLiteral(text);
            if (!answer || !answer.records || !answer.records[0] || answer.records[0].nodeid === undefined)
                return;
            var nodeid = answer.records[0].nodeid;
            if (typeof nodeid !== "number" && typeof nodeid !== "string")
                return;
            // The id belongs to this row alone, not to every row that shares its number.
            setContactNodeidByRowId(rowId, cut(nodeid, 32));
        }
        get("related", "/chs/phonebook/set-cus-phonebook.jsp", params, null, record);
    });
    return rowId;
}

function setContactNodeidByRowId(id, nodeid) {
    write(["contacts"], function (tx) {
        exec(tx, "UPDATE contacts SET nodeid = ? WHERE id = ?", [nodeid, id]);
    });
}

function updateContact(id, memo, department, name, e164) {
    var result = write(["contacts"], function (tx) {
        var rs = exec(tx, "UPDATE contacts SET memo = ?, department = ?, name = ?, e164 = ? WHERE id = ?",
                      [memo, department, name, e164, id]);
        return { rowsAffected: rs.rowsAffected, insertId: rs.insertId };
    });
    directLogin(currentUser(), sessionPassword(), function () {
        var row = getContactById(id);
        if (!row)
            return;
        var params = [["addressType", "1"], ["deviceType", "1"], ["e164", e164], ["id", row.rows.item(0).nodeid],
                      ["name", name], ["type", "1"], ["department", department], ["memo", memo]];
        get("related", "/chs/phonebook/set-cus-phonebook.jsp", params, null, null);
    });
    return result;
}

function updateContactNodeid(nodeid, e164, accountId) {
    write(["contacts"], function (tx) {
        exec(tx, "UPDATE contacts SET nodeid = ? WHERE e164 = ? AND accountid = ?", [nodeid, e164, accountId]);
    });
}

function deleteContact(contactid) {
    var found = write(["contacts"], function (tx) {
        var rs = exec(tx, "SELECT nodeid FROM contacts WHERE id = ?", [contactid]);
        exec(tx, "DELETE FROM contacts WHERE id = ?", [contactid]);
        return rs.rows.length > 0 ? { nodeid: rs.rows.item(0).nodeid } : null;
    });
    if (!found)
        return;
    directLogin(currentUser(), sessionPassword(), function () {
        get("related", "/chs/phonebook/set-cus-phonebook.jsp", [["type", "-1"], ["id", found.nodeid]], null, null);
    });
}

function getContactById(id) {
    return write(["contacts"], function (tx) {
        return resultOrNull(copyRows(exec(tx, "SELECT * FROM contacts WHERE id = ?", [id])));
    });
}

function getContactByNumber(dialNumber) {
    var number = dialNumber === null || dialNumber === undefined ? "" : String(dialNumber);
    if (number.indexOf("456") === 0)
        number = number.substring(3);
    return write(["contacts"], function (tx) {
        return resultOrNull(copyRows(exec(tx, "SELECT * FROM contacts WHERE e164 = ? ORDER BY id", [number])));
    });
}

function getContactGroups(username) {
    return write(["accounts", "contacts"], function (tx) {
        var rs = exec(tx, "SELECT id FROM accounts WHERE username = ? ORDER BY id", [username]);
        var accountId = rs.rows.length > 0 ? rs.rows.item(0).id : -1;
        return resultOrNull(copyRows(exec(tx, "SELECT department, count(*) AS contactcount FROM contacts "
                                              + "WHERE accountid = ? GROUP BY department ORDER BY department",
                                          [accountId])));
    });
}

// The groups of the account of `username` and their rows, in one reading
// (one transaction): a group's count is the number of its rows read there.
function fillContactModel(model, username) {
    var groups = write(["accounts", "contacts"], function (tx) {
        var rs = exec(tx, "SELECT id FROM accounts WHERE username = ? ORDER BY id", [username]);
        var accountId = rs.rows.length > 0 ? rs.rows.item(0).id : -1;
        var heads = exec(tx, "SELECT department, count(*) AS n FROM contacts WHERE accountid = ? "
                             + "GROUP BY department ORDER BY department", [accountId]).rows;
        // The rows come named as the model names them, group after group.
        var all = exec(tx, "SELECT id AS dbId, name AS dbName, memo AS dbAvatar, e164 AS dbE164, nodeid AS dbNodeid "
                           + "FROM contacts WHERE accountid = ? ORDER BY department, id", [accountId]).rows;
        var list = [];
        var next = 0;
        for (var g = 0; g < heads.length; ++g) {
            var attributes = [];
            for (var end = Math.min(all.length, next + heads.item(g).n); next < end; ++next)
                attributes.push(all.item(next));
            list.push({ department: heads.item(g).department, attributes: attributes });
        }
        return list;
    });
    model.clear();
    if (!groups)
        return;
    var rows = [];
    for (var i = 0; i < groups.length; ++i) {
        var department = groups[i].department ? String(groups[i].department) : "";
        rows.push({ itemTitle: department || qsTr("Untitled"), department: department,
                    contactcount: groups[i].attributes.length, attributes: groups[i].attributes });
    }
    if (rows.length)
        model.append(rows);
}

// The place of the contact `contactid` among a group's `rows` as
// fillContactModel lists them (by id), or -1. Found by halving: a row read
// from a list model keeps an object for as long as the model lives, so
// reading them one by one would cost memory that grows with the place.
function contactRowIndex(rows, contactid) {
    var id = Number(contactid);
    var low = 0;
    var high = rows.count - 1;
    while (low <= high) {
        var mid = (low + high) >> 1;
        var at = Number(rows.get(mid).dbId);
        if (at === id)
            return mid;
        if (at < id)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return -1;
}

// A search fills one page of matches; the lists ask for the next page when
// they are scrolled to their end, so a needle that matches a whole company's
// book costs what a page costs.
var searchPage = 50;

function searchContactRows(needle, afterId) {
    return write(["accounts", "contacts"], function (tx) {
        var pattern = likePattern(needle);
        return copyRows(exec(tx, "SELECT id, name, e164, memo, department FROM contacts WHERE accountid = ? "
                                 + "AND (e164 LIKE ? ESCAPE '\\' OR name LIKE ? ESCAPE '\\') AND id > ? "
                                 + "ORDER BY id LIMIT ?",
                             [currentAccountId(tx), pattern, pattern, afterId, searchPage]));
    }) || [];
}

function appendSearchRows(model, needle, checkable) {
    var last = model.count > 0 ? Number(model.get(model.count - 1).id) : -1;
    var rows = searchContactRows(needle, isNaN(last) ? -1 : last);
    var out = [];
    for (var i = 0; i < rows.length; ++i) {
        var row = { name: rows[i].name, id: rows[i].id, e164: rows[i].e164, avatar: rows[i].memo,
                    department: rows[i].department };
        if (checkable)
            row.ischecked = false;
        out.push(row);
    }
    if (out.length)
        model.append(out);
    return out.length;
}

// Only whole pages are followed by another: a list that holds anything else
// has all its matches already (or was filled by something else).
function morePending(model) {
    return model && model.count > 0 && model.count % searchPage === 0;
}

function incrementalSearchContacts(model, needle) {
    model.clear();
    appendSearchRows(model, needle, false);
}

function incrementalSearchContactsEx(model, needle) {
    model.clear();
    appendSearchRows(model, needle, true);
}

// The next page of the search for `needle` whose pages `model` holds; the
// number of rows added.
function moreSearchContacts(model, needle) {
    return morePending(model) ? appendSearchRows(model, needle, false) : 0;
}

function moreSearchContactsEx(model, needle) {
    return morePending(model) ? appendSearchRows(model, needle, true) : 0;
}

function collectGarbage() {
    Native.Heap.collect();
}

function reloadPage(page) {
    try {
        if (page && typeof page.reloadModel === "function")
            page.reloadModel();
    } catch (e) {
        console.log("Support: reloadModel failed:", e);
    }
}

// The current page shows what a download brought; so does the contacts
// page where it is not the current one: the pages of a log-in are made
// while the first download of a large book is still being stored.
function reloadAfterDownload(stack) {
    var current = stack ? stack.currentPage : null;
    reloadPage(current);
    var contacts = stack && typeof stack.findPage === "function" ? stack.findPage("contactsPage") : null;
    if (contacts !== current)
        reloadPage(contacts);
}

function load(username, password) {
    var epoch = sessionEpoch();
    // Held here: the page that starts the download (the log-in page) may be
    // gone by the time the book has come.
    var stack = typeof pageStack !== "undefined" ? pageStack : null;
    // The old book stays, and the user learns that the new one did not
    // come: an empty or old contacts page is otherwise all there is to see.
    // Answers of an ended session fail or are dropped without a word.
    function notLoaded(reason) {
        var w = shell();
        if (!w || typeof w.showSessionMessage !== "function")
            return;
        w.showSessionMessage(reason === "too large"
            ? qsTr("The phone book on the server is larger than 16 MB and was not loaded.")
            : qsTr("The phone book could not be loaded. Use Sync Contacts to try again."));
    }
    webLogin(username, password, epoch, function (status) {
        if (!status || !status.ok) {
            notLoaded("refused");
            return;
        }
        get("service", "/chs/phonebook/query-cus-phonebook.jsp", [], epoch, {
            headers: { "Content-Encoding": "UTF-8" },
            limit: phoneBookLimit,
            failed: notLoaded,
            answer: function (text) {
                var answer = Answers.parseLiteral(text);
                text = null;
                if (!answer || !(answer.records instanceof Array)) {
                    notLoaded("unreadable");
                    return;
                }
                var records = answer.records;
                answer = null;
                var large = records.length > bookBatch;
                storePhoneBook(username, records, function () {
                    // A large book's garbage is collected before the pages
                    // read the book again, which then reuses its room.
                    if (!large) {
                        reloadAfterDownload(stack);
                        return;
                    }
                    soon(function () {
                        collectGarbage();
                        soon(function () {
                            reloadAfterDownload(stack);
                            soon(collectGarbage);
                        });
                    });
                });
                records = null;
            }
        });
    }, notLoaded);
}

// A member of a downloaded record as it is stored: missing is null, plain
// values are kept at a sane length, anything else (an object, a list) is no
// value of a contact and is stored as null.
function recordField(record, name) {
    var v = record && typeof record === "object" ? record[name] : undefined;
    if (v === undefined || v === null)
        return null;
    if (typeof v === "number" || typeof v === "boolean")
        return v;
    if (typeof v !== "string")
        return null;
    return cut(v);
}

var bookColumns = "addresstype, memo, department, name, deviceType, e164, shorte164, nodeid";

// The rows of a download stored in one go; a larger book is stored this many
// at a time, each batch a moment of the event loop, so the window goes on
// drawing and answering while a company's book is written.
var bookBatch = 500;

// The columns of one downloaded record as they are stored.
function bookRow(r) {
    var memo = recordField(r, "memo");
    if (memo === "")
        memo = "export1_96";
    return [recordField(r, "addresstype"), memo, recordField(r, "department"), recordField(r, "name"),
            recordField(r, "deviceType"), recordField(r, "e164"), recordField(r, "shorte164"),
            recordField(r, "nodeid")].map(bindable);
}

// The records go to SQLite as one JSON text that it takes apart itself: a
// value bound from script costs many times more than one read there.
function insertBookRows(tx, table, records, from, to) {
    var rows = [];
    for (var i = from; i < to; ++i) {
        rows.push(bookRow(records[i]));
        // Garbage as soon as it is written: the collector's pauses shrink
        // with what is left of the book.
        records[i] = null;
    }
    var columns = [];
    for (var c = 0; c < 8; ++c)
        columns.push("json_extract(value, '$[" + c + "]')");
    exec(tx, "INSERT INTO " + table + "(" + bookColumns + ") SELECT " + columns.join(", ")
             + " FROM json_each(?) ORDER BY key", [JSON.stringify(rows)]);
}

// Runs fn from the event loop once what waits there (drawing, input) has
// run. Qt.callLater needs no live page: the page that asked for a download
// (the log-in page) is gone before a large book is stored. Each call is a
// function of its own, as Qt.callLater runs one function once however often
// it was asked.
function soon(fn) {
    Qt.callLater(function () { fn(); });
}

// Stores a downloaded book for the account of `username`, then calls done().
// The records go first into a table of this connection only; the account's
// book is replaced from it in one transaction, so a download that fails
// half-way keeps the old book.
function storePhoneBook(username, records, done) {
    var staging = "temp.zk_book_" + now() + "_" + Math.floor(Math.random() * 1000000000);
    if (write([], function (tx) {
        tx.executeSql("CREATE TABLE " + staging + "(" + bookColumns + ")");
        return true;
    }) !== true) {
        done();
        return;
    }
    var next = 0;
    function dropStaging() {
        try {
            write([], function (tx) { tx.executeSql("DROP TABLE IF EXISTS " + staging); });
        } catch (e) {
            console.log("Support: phone-book staging not dropped:", e);
        }
    }
    function step() {
        var to = Math.min(records.length, next + bookBatch);
        var stored = false;
        try {
            stored = write([], function (tx) {
                insertBookRows(tx, staging, records, next, to);
                return true;
            }) === true;
        } catch (e) {
            console.log("Support: phone book not stored:", e);
        }
        if (!stored) {
            dropStaging();
            return;
        }
        next = to;
        if (next < records.length) {
            soon(step);
            return;
        }
        records = null;
        var replaced = false;
        try {
            replaced = write(["accounts", "contacts"], function (tx) {
                var rs = exec(tx, "SELECT id FROM accounts WHERE username = ? ORDER BY id", [username]);
                var accountId = rs.rows.length > 0 ? rs.rows.item(0).id : -1;
                // Contacts whose addition never reached the service are not
                // in the download; they stay.
                if (accountId !== -1)
                    exec(tx, "DELETE FROM contacts WHERE accountid = ? AND (nodeid IS NULL OR nodeid <> -1)",
                         [accountId]);
                exec(tx, "INSERT INTO contacts(accountid, " + bookColumns + ") SELECT ?, " + bookColumns
                         + " FROM " + staging + " ORDER BY rowid", [accountId]);
                tx.executeSql("DROP TABLE " + staging);
                return true;
            }) === true;
        } catch (e) {
            console.log("Support: phone book not stored:", e);
        }
        if (!replaced)
            dropStaging();
        done();
    }
    step();
}

// ---------------------------------------------------------------------------
// Call log

function insertCalllog(avatar, contact, number, direction, calldate, callduration) {
    return insertCalllogFor(currentUser(), avatar, contact, number, direction, calldate, callduration);
}

function insertCalllogFor(username, avatar, contact, number, direction, calldate, callduration) {
    return write(["calllog"], function (tx) {
        return exec(tx, "INSERT INTO calllog VALUES(NULL, ?, ?, ?, ?, ?, ?, ?)",
                    [avatar, contact, number, direction, calldate, callduration, username]).insertId;
    });
}

// Rows read from the call log or the sent messages, their texts cut for
// showing at a downloaded contact's length, or at `limits[column]` where
// given: a damaged or foreign table may hold a text of any length.
function logRows(rs, limits) {
    var list = copyRows(rs);
    for (var i = 0; i < list.length; ++i) {
        for (var k in list[i])
            list[i][k] = shortened(list[i][k], limits && limits[k]);
    }
    return list;
}

// A table written by anything else may date a row by a text, a blob or
// nothing; such a row has no date, is neither the newest nor the oldest and
// comes after the dated, the last written first.
var dated = "typeof(date) IN ('integer', 'real')";
var newestFirst = " ORDER BY CASE WHEN " + dated + " THEN date END DESC, id DESC";

// The current user's rows of `table` dated by the newest date of the whole
// table, in row-id order, as a result of the engine.
function newestRows(tx, table, userColumn) {
    return exec(tx, "SELECT * FROM " + table + " WHERE date = (SELECT max(date) FROM " + table + " WHERE "
                    + dated + ") AND " + userColumn + " = ? ORDER BY id", [currentUser()]);
}

// A list takes each member's type from the first row it gets and cannot
// hold another type in any later row, so a list row's date is a number
// whatever the table holds: NaN, shown as no date, for a date that is none.
function listDate(value) {
    return typeof value === "number" ? value : NaN;
}

function getAllCallLogRs() {
    return write(["calllog"], function (tx) {
        return resultSet(logRows(exec(tx, "SELECT * FROM calllog WHERE username = ?" + newestFirst,
                                      [currentUser()])));
    });
}

function getLastCallLog() {
    return write(["calllog"], function (tx) {
        return resultSet(logRows(newestRows(tx, "calllog", "username")));
    });
}

function getLastNCallLog(lastCount) {
    var n = Math.max(0, Math.floor(Number(lastCount) || 0));
    return write(["calllog"], function (tx) {
        return resultSet(logRows(exec(tx, "SELECT * FROM (SELECT * FROM calllog ORDER BY id DESC LIMIT ?) "
                                          + "ORDER BY id", [n])));
    });
}

// A row of the history lists from a row of the log, each member of one type
// whatever the log holds.
function callLogListRow(row) {
    return {
        calllogid: row.id,
        avatar: Outside.textOf(row.avatar),
        contact: Outside.textOf(row.contact),
        number: Outside.textOf(row.number),
        direction: Number(row.direction),
        calldate: listDate(row.date),
        duration: Number(row.duration) || 0
    };
}

function deleteCallLogById(id) {
    write(["calllog"], function (tx) {
        exec(tx, "DELETE FROM calllog WHERE id = ?", [id]);
    });
}

// Rows of `table` older than its newest 200, in row-id order, as a result
// of the engine.
function cappedRows(tx, table, userColumn) {
    var sql = "SELECT * FROM " + table + " WHERE id < (SELECT id FROM " + table
        + " ORDER BY id LIMIT 1 OFFSET (SELECT count(*) - ? FROM " + table + "))";
    var args = [rowCap];
    if (userColumn) {
        sql += " AND " + userColumn + " = ?";
        args.push(currentUser());
    }
    return exec(tx, sql + " ORDER BY id", args);
}

function cappedCount(tx, table) {
    return exec(tx, "SELECT max(0, count(*) - ?) AS n FROM " + table, [rowCap]).rows.item(0).n;
}

function dropCapped(tx, table) {
    exec(tx, "DELETE FROM " + table + " WHERE id < (SELECT id FROM " + table
             + " ORDER BY id LIMIT 1 OFFSET (SELECT count(*) - ? FROM " + table + "))", [rowCap]);
}

function selectOldCallLogs() {
    return write(["calllog"], function (tx) {
        return resultOrNull(logRows(cappedRows(tx, "calllog", null)));
    });
}

// How many rows selectOldCallLogs() would give, without reading them.
function countOldCallLogs() {
    return write(["calllog"], function (tx) {
        return cappedCount(tx, "calllog");
    }) || 0;
}

function deleteOldCallLogs() {
    write(["calllog"], function (tx) {
        dropCapped(tx, "calllog");
    });
}

function incrementalSearchHistory(model, needle) {
    var rows = write(["calllog"], function (tx) {
        var pattern = likePattern(needle);
        return logRows(exec(tx, "SELECT * FROM calllog WHERE username = ? AND direction = 1 AND "
                                + "(number LIKE ? ESCAPE '\\' OR contact LIKE ? ESCAPE '\\')" + newestFirst
                                + " LIMIT 10", [currentUser(), pattern, pattern]));
    });
    model.clear();
    for (var i = 0; i < rows.length; ++i)
        model.append({ name: rows[i].contact, id: rows[i].id, e164: rows[i].number, avatar: rows[i].avatar });
}

// ---------------------------------------------------------------------------
// Remembered numbers and signatures

function insertCallback(type, number) {
    write(["callback"], function (tx) {
        if (exec(tx, "SELECT id FROM callback WHERE number = ?", [number]).rows.length > 0)
            return;
        exec(tx, "INSERT INTO callback VALUES(NULL, ?, ?)", [type, number]);
    });
}

function fillCallbackModel(type, model) {
    var rows = write(["callback"], function (tx) {
        return copyRows(exec(tx, "SELECT number FROM callback WHERE type = ? ORDER BY id", [type]));
    });
    if (rows.length === 0)
        return;
    model.clear();
    for (var i = 0; i < rows.length; ++i)
        model.append({ content: rows[i].number, icon: "" });
}

// ---------------------------------------------------------------------------
// News feeds

var newsSeeds = [
    [1, "新闻中心", ["新闻要闻", "国内要闻", "国际要闻", "社会新闻", "时政要闻", "港澳台新闻", "社会与法",
                 "社会万象", "真情时刻", "奇闻轶事"]],
    [2, "体育新闻", ["体育要闻汇总", "焦点新闻", "国际足坛", "意甲", "英超", "西甲", "德甲、法甲", "五洲热报",
                 "精彩图片", "国内足坛", "中国之队", "篮球新闻", "NBA新闻", "CBA新闻", "综合体育", "彩票新闻",
                 "F1赛车新闻", "棋牌新闻"]],
    [3, "博客频道", ["文化", "独家", "情感", "八卦", "生活纪录", "观点", "财经", "股票", "娱乐", "女性", "IT",
                 "房产", "教育", "星座", "汽车", "游戏", "体育", "美食", "家居", "育儿", "健康", "军事"]],
    [4, "科技新闻", ["科技要闻汇总", "焦点新闻", "互联网新闻", "手机资讯", "3G新闻", "笔记本新闻", "电信新闻",
                 "业界新闻", "科技下载", "科普要闻", "数码资讯", "家电资讯"]]
];

function initNewsFeed() {
    var host = Native.ServiceHosts.newsHost;
    write(["newsfeed"], function (tx) {
        if (exec(tx, "SELECT count(*) AS n FROM newsfeed", []).rows.item(0).n > 0) {
            // The feeds live on the news host of this run: rows written at an
            // earlier start keep their paths and follow a changed host.
            exec(tx, "UPDATE newsfeed SET feed = ? || substr(feed, instr(feed, '/')) "
                     + "WHERE instr(feed, '/') > 0 AND substr(feed, 1, instr(feed, '/') - 1) <> ?", [host, host]);
            return;
        }
        for (var c = 0; c < newsSeeds.length; ++c) {
            var feeds = newsSeeds[c][2];
            for (var f = 0; f < feeds.length; ++f) {
                var path = "/rss/" + newsSeeds[c][0] + "/" + (f < 9 ? "0" : "") + (f + 1) + ".xml";
                exec(tx, "INSERT INTO newsfeed VALUES(NULL, ?, ?, ?, ?)",
                     [newsSeeds[c][1], feeds[f], host + path, newsSeeds[c][0]]);
            }
        }
    });
}

// A news feed at `address` (host and path, as the news-feed table keeps it),
// fetched like the service's answers: bounded in size and in time. onDone
// gets the feed's text, its XML declaration naming the encoding the text now
// has; onFailed(reason) as in request(). Returns the request's handle.
function fetchFeed(address, onDone, onFailed) {
    var a = String(address);
    var slash = a.indexOf("/");
    var path = slash >= 0 ? a.substring(slash) : "/";
    console.log("Support: GET", "http://" + a);
    return send("GET", "http://" + a, path, "", null, {
        limit: feedLimit,
        answer: function (text) {
            onDone(String(text).replace(/^(\s*<\?xml[^>]*?\sencoding\s*=\s*)(["'])[^"']*\2/, "$1$2UTF-8$2"));
        },
        failed: onFailed
    });
}

function fillNewsFeedModel(model) {
    var cats = write(["newsfeed"], function (tx) {
        var list = copyRows(exec(tx, "SELECT category, min(id) AS first FROM newsfeed GROUP BY categoryorder, category "
                                     + "ORDER BY categoryorder, first", []));
        for (var i = 0; i < list.length; ++i)
            list[i].feeds = copyRows(exec(tx, "SELECT subcategory, feed FROM newsfeed WHERE category IS ? ORDER BY id",
                                          [list[i].category]));
        return list;
    });
    model.clear();
    for (var i = 0; i < cats.length; ++i) {
        var attributes = [];
        for (var j = 0; j < cats[i].feeds.length; ++j)
            attributes.push({ subItemTitle: cats[i].feeds[j].subcategory, feed: cats[i].feeds[j].feed });
        model.append({ itemTitle: cats[i].category, attributes: attributes });
    }
}

// ---------------------------------------------------------------------------
// Messages

function insertMessage(from, to, contact, body, mimetype, type, date, status, read, fromfull) {
    return write(["message"], function (tx) {
        return exec(tx, "INSERT INTO message VALUES(NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    [from, to, contact, body, mimetype, type, date, status, read, fromfull]).insertId;
    });
}

// Sent messages as read back: a message's receivers and text are kept far
// longer than other texts, so that one sent again from the list is whole.
function messageRows(rs) {
    return logRows(rs, { receiver: messageLimit, body: messageLimit });
}

// A row of the sent-messages list from a row of the table, each member of
// one type whatever the table holds.
function smsListRow(row) {
    return {
        messageid: row.id,
        date: listDate(row.date),
        receiver: Outside.textOf(row.receiver),
        content: Outside.textOf(row.body)
    };
}

function fillSmsModel(model) {
    var rows = write(["message"], function (tx) {
        return messageRows(exec(tx, "SELECT id, date, receiver, body FROM message WHERE sender = ?" + newestFirst,
                                [currentUser()]));
    });
    if (rows.length === 0)
        return;
    model.clear();
    model.append(rows.map(smsListRow));
}

function deleteSmsById(messageid) {
    write(["message"], function (tx) {
        exec(tx, "DELETE FROM message WHERE id = ?", [messageid]);
    });
}

function selectOldMessages() {
    return write(["message"], function (tx) {
        return resultOrNull(copyRows(cappedRows(tx, "message", "sender")));
    });
}

function deleteOldMessages() {
    write(["message"], function (tx) {
        dropCapped(tx, "message");
    });
}

function getLastMessage() {
    return write(["message"], function (tx) {
        return resultSet(messageRows(newestRows(tx, "message", "sender")));
    });
}

// ---------------------------------------------------------------------------
// Formatting helpers

// A list row's date as shown: none for NaN, the date of a damaged row.
function shownDate(value, withTime) {
    var d = new Date(value);
    return isNaN(d.getTime()) ? "" : withTime ? d.getFormat() : d.getDateFormat();
}

function twoDigits(n) {
    return n < 10 ? "0" + n : String(n);
}

function friendlyDuration(duration) {
    var d = Math.max(0, Math.floor(Number(duration) || 0));
    return twoDigits(Math.floor(d / 60)) + ":" + twoDigits(d % 60);
}

function installHelpers() {
    if (typeof Date.prototype.getFormat !== "function") {
        Date.prototype.getFormat = function () {
            return this.getFullYear() + "/" + twoDigits(this.getMonth() + 1) + "/" + twoDigits(this.getDate())
                + " | " + twoDigits(this.getHours()) + ":" + twoDigits(this.getMinutes()) + ":"
                + twoDigits(this.getSeconds());
        };
    }
    if (typeof Date.prototype.getDateFormat !== "function") {
        Date.prototype.getDateFormat = function () {
            return this.getFullYear() + "/" + twoDigits(this.getMonth() + 1) + "/" + twoDigits(this.getDate());
        };
    }
    if (typeof String.prototype.startWith !== "function") {
        String.prototype.startWith = function (str) {
            if (str === null || str === undefined || str === "" || this.length === 0 || str.length > this.length)
                return false;
            return this.substring(0, str.length) === String(str);
        };
    }
}

installHelpers();

// ---------------------------------------------------------------------------
// Web requests

var hiddenParams = { pass: true, password: true };

// RFC 3986: everything but the unreserved characters is escaped.
function enc(value) {
    var s = wellFormed(String(value));
    return encodeURIComponent(s).replace(/[!'()*]/g, function (c) {
        return "%" + c.charCodeAt(0).toString(16).toUpperCase();
    });
}

// params: [[name, value], ...] in wire order; a third element true marks a
// value that is already in its wire form.
function buildQuery(params, forLog) {
    var parts = [];
    for (var i = 0; i < params.length; ++i) {
        var name = params[i][0];
        var value = forLog && hiddenParams[name] ? "<hidden>"
            : (params[i][2] ? String(params[i][1]) : enc(params[i][1]));
        parts.push(name + "=" + value);
    }
    return parts.join("&");
}

function hostOf(role) {
    var h = Native.ServiceHosts;
    if (role === "service")
        return h.webService;
    if (role === "related")
        return h.webRelated;
    if (role === "product")
        return h.webProduct;
    return h.webIplookup;
}

// The most an answer of each kind may hold, in bytes: a phone book may be
// large, a news feed holds a few dozen stories, every other answer is a line
// or a small object. Reading stops at the limit and the request fails.
var phoneBookLimit = 16 * 1024 * 1024;
var feedLimit = 1024 * 1024;
var answerLimit = 64 * 1024;

// The longest a single value from the service is kept or shown.
var fieldLimit = 256;
// The longest receivers or text of a sent message read back: well above a
// message typed into the form, and laid out in no time in a list row.
var messageLimit = 4096;
var urlLimit = 2048;

// How long a host may send nothing (no status line, or no byte since the
// last one) before its request fails; an answer that keeps coming is read
// to its end or its limit however long it takes.
function webTimeoutMs() {
    var ms = Number(Native.ServiceHosts.webTimeoutMs);
    return ms > 0 ? ms : 20000;
}

// Sends one request and returns its handle: active() tells whether it is
// still on the wire, cancel() gives it up: its connection is closed at once
// and none of its handlers runs, neither answer nor failed (a request given
// up by us is no failure to tell). The same befalls a request of a session
// (epoch not null, no afterEnd) when its session ends (Cancel, log-out), and
// every request when the program quits. `how` is either the answer handler
// or an object with:
//   answer(text, status)  the request finished with status 200 (any status
//                         with anyStatus) while its session is still current
//   failed(reason)        it failed in the network ("network"), the host
//                         fell silent ("timeout"), finished with another
//                         status ("status") or sent more than it may
//                         ("too large"); same session rule
//   afterEnd(text)        an answer that arrived after the session ended:
//                         for what the service has already done, which is
//                         still worth recording; without it such answers
//                         are dropped
//   headers, anyStatus, limit (bytes; answerLimit when absent)
// Each request ends exactly once: answered, failed, dropped or given up.
// A bare handler may still be followed by headers and anyStatus.
function request(method, role, path, params, epoch, how, headers, anyStatus) {
    var opts = typeof how === "function" ? { answer: how, headers: headers, anyStatus: anyStatus } : (how || {});
    var query = buildQuery(params, false);
    var url = hostOf(role) + path + (method === "GET" && query ? "?" + query : "");
    var logged = path + (params.length ? "?" + buildQuery(params, true) : "");
    console.log("Support:", method, hostOf(role) + logged);
    return send(method, url, path, method === "POST" ? query : "", epoch, opts);
}

// The transfer under request() and fetchFeed(): `path` names the request in
// the log; the answer is read while it streams in and stops at the limit.
function send(method, url, path, body, epoch, opts) {
    var limit = opts.limit || answerLimit;
    var headers = {};
    for (var h in (opts.headers || {}))
        headers[h] = opts.headers[h];
    if (method === "POST")
        headers["Content-Type"] = "application/x-www-form-urlencoded";
    // The bound in force now holds for this request to its end.
    var silenceMs = webTimeoutMs();
    var reply = Native.WebFetch.create(method, url, headers, body, limit, silenceMs);
    var owner = shell();
    var ended = false;
    var handle = {
        // Nothing reads its answer once its session has ended.
        endsWithSession: epoch !== null && !opts.afterEnd,
        // Still on the wire: neither ended nor cancelled.
        active: function () { return !ended; },
        cancel: function () {
            if (ended)
                return;
            ended = true;
            untrackRequest(owner, handle);
            reply.abort();
            console.log("Support: given up", path);
        }
    };

    function finish(status, text, failure) {
        if (ended)
            return;
        ended = true;
        untrackRequest(owner, handle);
        var current = epoch === null || epoch === sessionEpoch();
        try {
            if (failure) {
                console.log("Support: request failed:", path, failure, status);
                if (current && opts.failed)
                    opts.failed(failure);
                else if (!current)
                    console.log("Support: failure after the session ended, dropped:", path);
            } else if (!current) {
                if (opts.afterEnd) {
                    console.log("Support: answer after the session ended, recorded:", path);
                    opts.afterEnd(text, status);
                } else {
                    console.log("Support: answer after the session ended, dropped:", path);
                }
            } else {
                console.log("Support: answer", path, status, shorten(text));
                if (opts.answer)
                    opts.answer(text, status);
            }
        } catch (e) {
            console.log("Support: answer not handled:", path, e);
        }
        console.log("Support: handled", path, status);
    }

    reply.finished.connect(function (status, text, failure) {
        if (failure === "too large") {
            console.log("Support: answer too large, dropped:", path, "more than", limit, "bytes");
            finish(status, "", failure);
        } else if (failure === "timeout") {
            console.log("Support: nothing came for", silenceMs, "ms:", path);
            finish(0, "", failure);
        } else if (failure) {
            finish(0, "", failure);
        } else if (status !== 200 && !opts.anyStatus) {
            finish(status, "", "status");
        } else {
            finish(status, text, null);
        }
    });
    trackRequest(owner, handle);
    reply.start();
    return handle;
}

function shorten(text) {
    return shortened(text === null || text === undefined ? "" : String(text), 200);
}

// A value from the service as it may be kept: text, at most `max`
// characters (fieldLimit when absent); null and undefined stay as they are.
function cut(value, max) {
    return cutText(value, max, "");
}

// A text cut for showing, from the service or read back from a table: as
// cut() keeps it, but where it went on its last character is "…", so that
// the user sees there was more.
function shortened(value, max) {
    return cutText(value, max, "\u2026");
}

// At most `max` characters, the last of them `mark` where the text was
// longer; never ending in half of a surrogate pair, with a mark or without.
function cutText(value, max, mark) {
    if (value === null || value === undefined)
        return value;
    if (typeof value === "number" || typeof value === "boolean")
        return value;
    var t = typeof value === "object" ? "" : String(value);
    var n = max || fieldLimit;
    if (t.length <= n)
        return t;
    var end = n - mark.length;
    var last = t.charCodeAt(end - 1);
    if (last >= 0xD800 && last <= 0xDBFF)
        --end;
    return t.substring(0, end) + mark;
}

function get(role, path, params, epoch, how) {
    return request("GET", role, path, params, epoch, how);
}

// The web log-in on the service web host. onDone(status) gets the read
// status text, or null when the answer could not be read; onFailed(reason)
// when no answer came (see request()).
function webLogin(username, password, epoch, onDone, onFailed) {
    get("service", "/chs/login.jsp", [["loginType", "0"], ["name", username], ["pass", password]], epoch, {
        answer: function (text) {
            // An error page of a web server in front of the service is no
            // status text, whatever bars it may hold.
            if (/^\s*</.test(text)) {
                onDone(null);
                return;
            }
            onDone(Answers.statusText(text));
        },
        failed: onFailed
    });
}

// The direct log-in on the related web host before a change of the phone
// book; next() runs when the service let the session in. A change the user
// made is carried to the service whole, also when the session ends on the
// way: the local book already holds it, and the next download would
// otherwise take it back. So neither request belongs to the session.
function directLogin(username, password, next) {
    get("related", "/chs/directloginc.jsp",
        [["name", username], ["password", password], ["loginType", "0"], ["offset", "-480"]], null,
        function (text) {
            var data = Answers.scriptValue(text, "data");
            if (data === undefined || data === null || String(data).charAt(0) !== "0")
                return;
            next();
        });
}

function getIpAddress(windowObj) {
    request("GET", "iplookup", "/iplookup/iplookup.php", [["format", "js", true]], null, {
        anyStatus: true,
        answer: function (text) {
            var info = Answers.scriptValue(text, "remote_ip_info");
            if (!info || typeof info !== "object")
                return;
            windowObj.labelProvince.text = [shortened(info.province), shortened(info.city),
                                            shortened(info.isp)].join(" ");
        }
    });
}

function setIfPresent(target, property, answer, member) {
    if (answer[member] !== undefined && answer[member] !== null)
        target[property] = cut(String(answer[member]), urlLimit);
}

function loadUrls(agentname) {
    get("product", "/Interface/get_user_url.jsp", [["resellname", agentname]], null, function (text) {
        var answer = Answers.parseLiteral(text);
        var w = shell();
        if (!answer || typeof answer !== "object" || !w)
            return;
        setIfPresent(w, "registerUrl", answer, "register");
        setIfPresent(w, "forgetpwdUrl", answer, "forget_pw");
        setIfPresent(w, "homeUrl", answer, "home");
    });
}

function queryFreeDays(username, password, obj, epochArg) {
    var epoch = epochArg === undefined ? sessionEpoch() : epochArg;
    get("related", "/wap/interface/getsuite_validdays.jsp", [["account", username], ["password", password]], epoch,
        function (text) {
            var days = Answers.freeDays(text);
            if (days === null)
                return;
            for (var i = 0; i < days.length; ++i)
                days[i] = shortened(days[i], 16);
            obj.tooltipText = shortened(qsTr("Free Days:") + (days.length > 0 ? days.join("+") : "0"), fieldLimit);
        });
}

function queryUserUrls(username, password, windowObj, epochArg) {
    var epoch = epochArg === undefined ? sessionEpoch() : epochArg;
    get("product", "/Interface/get_user_url.jsp", [["username", username], ["password", password]], epoch,
        function (text) {
            var answer = Answers.parseLiteral(text);
            if (!answer || typeof answer !== "object")
                return;
            setIfPresent(windowObj, "personalUrl", answer, "myaccount");
            setIfPresent(windowObj, "userShopUrl", answer, "shop");
            setIfPresent(windowObj, "buyCreditUrl", answer, "buycredits");
        });
}

function shortestNumber(n) {
    return String(n);
}

// The rate shows on the dial pad, which goes with its session. Returns the
// request's handle: the pad gives it up when its call ends.
function queryRate(username, dialnumber, obj) {
    return get("service", "/wap/interface/QueryFreeRate.jsp", [["user", username], ["callend", dialnumber]], sessionEpoch(),
        function (text) {
            var answer = Answers.parseLiteral(text);
            if (!answer || typeof answer !== "object")
                return;
            var rate = Number(answer.rate);
            var free = Number(answer.free_minute);
            if (answer.minute !== undefined) {
                if (rate === 0 && free === -1)
                    obj.text = qsTr("Free Call");
                else if (rate > 0)
                    obj.text = qsTr("Rate:") + shortestNumber(rate) + " " + qsTr("Left Minutes:")
                        + shortened(answer.minute, 32);
            } else if (answer.free_minute !== undefined && answer.free_minute !== null && !isNaN(free)) {
                // An answer without the figure leaves the line as it was.
                obj.text = qsTr("Free Minutes:") + shortestNumber(free);
            }
        });
}

// The route whose three probes add up to less; a tie goes to route 2.
// The probes (route 1's three, then route 2's) run off the GUI thread, since
// silent routes take 2 s each; done(route) is called once all have ended.
function chooseRoute(done) {
    var order = [1, 1, 1, 2, 2, 2];
    var batch = -1;
    function probed(id, results) {
        if (id !== batch)
            return;
        Dialer.routesProbed.disconnect(probed);
        var sums = { 1: 0, 2: 0 };
        for (var i = 0; i < order.length; ++i)
            sums[order[i]] += Number(results[i]);
        done(sums[1] < sums[2] ? 1 : 2);
    }
    Dialer.routesProbed.connect(probed);
    batch = Dialer.probeRoutes(order);
    if (!batch) {
        // No engine: no probe can answer, and a tie goes to route 2.
        Dialer.routesProbed.disconnect(probed);
        done(2);
    }
}

// onFailed(message), when given, is told that the log-in has ended without
// an answer the chain can go on with: the service could not be reached, did
// not answer in time, or sent something that is no status text. The message
// is also written to the status text. A refusal by the service shows the
// service's own message instead and does not end the page's progress display.
function login(username, password, encrypt, freedaysobj, windowObj, textstatusObj, onFailed) {
    var epoch = sessionEpoch();
    function fail(message) {
        textstatusObj.text = message;
        if (onFailed)
            onFailed(message);
    }
    webLogin(username, password, epoch, function (status) {
        if (!status) {
            fail(qsTr("The service sent an answer that could not be read. Please try again later."));
            return;
        }
        if (!status.ok) {
            textstatusObj.text = shortened(status.message);
            return;
        }
        queryFreeDays(username, password, freedaysobj, epoch);
        queryUserUrls(username, password, windowObj, epoch);
        function sipLogin(route) {
            Dialer.login(username, password, route, encrypt === true || encrypt === "true");
            windowObj.network = route;
        }
        var stored = String(getConfigValue("network", -1));
        if (stored === "-1") {
            textstatusObj.text = qsTr("Checking Network");
            var shellNow = shell();
            chooseRoute(function (route) {
                // A cancel, or a new shell, while the probes ran.
                if (epoch === sessionEpoch() && shell() === shellNow)
                    sipLogin(route);
            });
        } else if (stored === "1" || stored === "2") {
            sipLogin(Number(stored));
        }
    }, function (reason) {
        if (reason === "network" || reason === "timeout")
            fail(qsTr("Cannot reach the service. Check the network connection and try again."));
        else
            fail(qsTr("The service sent an answer that could not be read. Please try again later."));
    });
}

function callBack(ownNumber, destinationNumber, obj) {
    var user = currentUser();
    if (!accountExists(user))
        return;
    var epoch = sessionEpoch();
    var address = "phonebook/callback.jsp?callees=" + enc(destinationNumber);
    // The call-log row belongs to the account that asked, also when the
    // answer comes after it has logged out.
    function record() {
        insertCalllogFor(user, "export3_96", qsTr("From:") + ownNumber, qsTr("To:") + destinationNumber, 1, now(), 0);
    }
    get("related", "/chs/directloginc.jsp",
        [["name", user], ["password", sessionPassword()], ["loginType", "0"], ["offset", "-480"],
         ["url", address, true], ["caller", ownNumber]], epoch, {
        answer: function (text) {
            var status = Answers.statusText(text);
            if (!status)
                return;
            if (!status.ok) {
                // The info bar shows rich text; the service's words show as sent.
                obj.text = Outside.escaped(shortened(status.message));
                obj.show();
                return;
            }
            obj.text = "发送成功";
            obj.show();
            record();
            var w = shell();
            if (w)
                w.callLogUpdated();
        },
        afterEnd: function (text) {
            var status = Answers.statusText(text);
            if (status && status.ok)
                record();
        }
    });
}

// A text the request cannot carry: UTF-8 has no form for half a surrogate
// pair.
function hasLoneSurrogate(text) {
    var t = String(text);
    return wellFormed(t) !== t;
}

function sendSms(toNumber, signedName, content, infoObj) {
    var sender = currentUser();
    var epoch = sessionEpoch();
    var receivers = toNumber instanceof Array ? toNumber.join(",") : String(toNumber);
    if (hasLoneSurrogate(receivers) || hasLoneSurrogate(signedName) || hasLoneSurrogate(content)) {
        console.log("Support: message not sent, it holds an incomplete character");
        infoObj.text = qsTr("The message holds a character that cannot be sent. Remove it and try again.");
        infoObj.show();
        return;
    }
    var params = [["to", receivers], ["text", content], ["text_1", signedName], ["e164", sender],
                  ["password", sessionPassword()], ["type", "0"]];
    function record() {
        insertMessage(sender, receivers, signedName, content, 1, 1, now(), 1, false, "");
    }
    request("POST", "related", "/wap/interface/SmsInterface.jsp", params, epoch, {
        answer: function (text) {
            var status = Answers.smsStatusText(text);
            if (!status)
                return;
            infoObj.text = Outside.escaped(shortened(status.message));
            infoObj.show();
            // The leading code is not examined: whatever the service says,
            // the user finds the message in the list again and can send it
            // once more from there; the service's own text tells the outcome.
            record();
            var w = shell();
            if (w)
                w.smsMessagesUpdated();
        },
        afterEnd: function (text) {
            if (Answers.smsStatusText(text))
                record();
        }
    });
}
