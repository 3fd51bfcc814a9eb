// Shared steps of the script-library tests: the fake web service's control
// channel, waiting for the library to have handled an answer, raw SQL.
.import QtQuick.LocalStorage 2.15 as Sql

var user = "13800138000";

function resetWeb() {
    testHelper.control("POST", "/reset", "{}");
    var users = {};
    users[user] = testHelper.canary;
    testHelper.control("POST", "/users", JSON.stringify(users));
}

function rule(r) {
    testHelper.control("POST", "/rule", JSON.stringify(r));
}

// Answers held by rules with { hold: name } go out.
function release(name) {
    testHelper.control("POST", "/release", JSON.stringify({ hold: name }));
}

function phonebook(name, records) {
    testHelper.control("POST", "/phonebook", JSON.stringify({ user: name, records: records }));
}

function serverPhonebook(name) {
    return JSON.parse(testHelper.control("GET", "/phonebook?user=" + encodeURIComponent(name)));
}

// The padded answers the fake has streamed on `path`: bytes sent, ended.
function streams(path) {
    return JSON.parse(testHelper.control("GET", "/streams")).filter(function (s) { return s.path === path; });
}

function requests(path) {
    var all = JSON.parse(testHelper.control("GET", "/requests"));
    if (path === undefined)
        return all;
    return all.filter(function (r) { return r.path === path; });
}

function names(pairs) {
    return pairs.map(function (p) { return p[0]; });
}

function param(pairs, name) {
    for (var i = 0; i < pairs.length; ++i)
        if (pairs[i][0] === name)
            return pairs[i][1];
    return undefined;
}

function handledCount(path) {
    return testHelper.countLines("Support: handled " + path + " ");
}

// Runs start() and waits until the library has handled `count` more
// answers on `path`.
function waitHandled(tc, path, start, count) {
    var before = handledCount(path);
    start();
    tc.tryVerify(function () { return handledCount(path) >= before + (count || 1); }, 30000,
                 "answer on " + path + " handled");
}

function sql(statement) {
    return testHelper.breakDatabase(statement);
}

// Rows of a query, read straight from the database the library uses.
function sqlRows(statement) {
    var out = null;
    Sql.LocalStorage.openDatabaseSync("OrbafonDB", "1.0", "Orbafon User Database", 1000000)
        .readTransaction(function (tx) { out = tx.executeSql(statement); });
    return out;
}

function rows(rs) {
    var out = [];
    if (!rs)
        return out;
    for (var i = 0; i < rs.rows.length; ++i)
        out.push(rs.rows.item(i));
    return out;
}

function modelRows(model) {
    var out = [];
    for (var i = 0; i < model.count; ++i)
        out.push(model.get(i));
    return out;
}
