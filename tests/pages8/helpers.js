// Shared steps of the page tests: raw SQL on the program's database file.
.import QtQuick.LocalStorage 2.15 as Sql
.import "../qmlrunner/geometry.js" as Geo

function db() {
    return Sql.LocalStorage.openDatabaseSync("OrbafonDB", "1.0", "Orbafon User Database", 1000000);
}

function sql(statement, args) {
    var out = [];
    db().transaction(function (tx) {
        var rs = tx.executeSql(statement, args || []);
        for (var i = 0; i < rs.rows.length; ++i)
            out.push(rs.rows.item(i));
    });
    return out;
}

function tableExists(name) {
    return sql("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?", [name]).length > 0;
}

function clear(table) {
    if (tableExists(table))
        sql("DELETE FROM " + table);
}

function column(model, role) {
    var out = [];
    for (var i = 0; i < model.count; ++i)
        out.push(model.get(i)[role]);
    return out;
}

// The first item named `name` under `item`, as the layout checks find it.
function findChild(item, name) {
    return Geo.find(item, name);
}

// Every item named `name` under `item`, list delegates included.
function findAll(item, name) {
    return Geo.findAll(item, name);
}
