// Shared steps of the page tests: raw SQL on the program's database file.
.import QtQuick.LocalStorage 2.15 as Sql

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

function findChild(item, name) {
    if (!item)
        return null;
    if (item.objectName === name)
        return item;
    var kids = item.children || [];
    for (var i = 0; i < kids.length; ++i) {
        var hit = findChild(kids[i], name);
        if (hit)
            return hit;
    }
    if (item.contentItem && item.contentItem !== item) {
        var inner = findChild(item.contentItem, name);
        if (inner)
            return inner;
    }
    return null;
}
