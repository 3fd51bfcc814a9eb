// Shared steps of the script-library tests: the fake web service's control
// channel, waiting for the library to have handled an answer, raw SQL.
.import QtQuick.LocalStorage 2.15 as Sql

var user = "13800138000";

// The fake web service as at the start, and the program's own bound on a
// silent host again.
function resetWeb() {
    restoreBound();
    testHelper.control("POST", "/reset", "{}");
    var users = {};
    users[user] = testHelper.canary;
    testHelper.control("POST", "/users", JSON.stringify(users));
}

// The bound on a silent host. The runner keeps the program's own, which no
// busy machine reaches while a fake host is merely slow to answer (it may be
// starved for seconds); a test about silence shortens it for the request
// that meets the silence, and for no other.
var shortBoundMs = 5000;

// Requests sent from now on are bounded by `ms` (shortBoundMs when absent).
function shortenBound(ms) {
    if (!testHelper.setWebTimeoutMs(ms || shortBoundMs))
        throw new Error("the bound on a silent host could not be set");
}

function restoreBound() {
    if (!testHelper.setWebTimeoutMs(0))
        throw new Error("the bound on a silent host could not be set");
}

// Runs start() with the requests it sends at once bounded short.
function withShortBound(start, ms) {
    shortenBound(ms);
    try {
        start();
    } finally {
        restoreBound();
    }
}

// Runs start(), which leads to a request on `path` later (a log-in sent by a
// timer), with the requests sent from then on bounded short until that one
// has reached the fake host.
function shortBoundUntilSent(tc, path, start, ms) {
    var before = requests(path).length;
    shortenBound(ms);
    try {
        start();
        tc.tryVerify(function () { return requests(path).length > before; }, 30000, "a request on " + path);
    } finally {
        restoreBound();
    }
}

// Runs start(), which logs in and asks for `path` once the log-in is
// answered (a phone book), with the request on `path` alone bounded short:
// the log-in's answer waits at the fake host until the bound is short.
// Asking the fake turns the event loop, so without the wait the request
// could go out before the bound is short.
function shortBoundAfterLogIn(tc, path, start, ms) {
    var logInPath = "/chs/login.jsp";
    rule({ role: "service", path: logInPath, hold: "short bound", times: 1 });
    var logIns = requests(logInPath).length;
    start();
    tc.tryVerify(function () { return requests(logInPath).length > logIns; }, 30000, "the log-in before " + path);
    shortBoundUntilSent(tc, path, function () { release("short bound"); }, ms);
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
