// Worker of the call-history page: applies one HistoryLoaderMessage to a
// list model and carries the change back to the GUI thread.

function listRow(row) {
    return {
        calllogid: row.id,
        avatar: row.avatar === null || row.avatar === undefined ? "" : String(row.avatar),
        contact: row.contact === null || row.contact === undefined ? "" : String(row.contact),
        number: row.number === null || row.number === undefined ? "" : String(row.number),
        direction: Number(row.direction),
        calldate: row.date,
        duration: Number(row.duration) || 0
    };
}

// Qt 5.15's synchronisation of a worker's list model takes an insertion
// before existing rows for a move of every row after it and fails in the
// move; the rows are laid down afresh instead, which it carries as a plain
// removal and insertion.
function insertAtTop(model, row) {
    var rows = [row];
    for (var i = 0; i < model.count; ++i) {
        var r = model.get(i);
        // Copied member by member: what get() returns dies with clear().
        rows.push({ calllogid: r.calllogid, avatar: r.avatar, contact: r.contact, number: r.number,
                    direction: r.direction, calldate: r.calldate, duration: r.duration });
    }
    model.clear();
    for (var j = 0; j < rows.length; ++j)
        model.append(rows[j]);
}

// The index was taken from the page's copy of the model, which may lag
// behind this one by the messages still on their way; when the row there
// is not the one meant, the row meant is looked up.
function removeRow(model, index, calllogid) {
    if (calllogid !== undefined && !(index >= 0 && index < model.count
                                     && model.get(index).calllogid === calllogid)) {
        index = -1;
        for (var i = 0; i < model.count; ++i) {
            if (model.get(i).calllogid === calllogid) {
                index = i;
                break;
            }
        }
    }
    if (index >= 0 && index < model.count)
        model.remove(index);
}

WorkerScript.onMessage = function (message) {
    var model = message.model;
    switch (message.action) {
    case "appendmodel":
        model.append(listRow(message.item));
        break;
    case "insertmodel":
        insertAtTop(model, listRow(message.item));
        break;
    case "removemodel":
        removeRow(model, message.item, message.calllogid);
        break;
    case "cleamodel":
        // Synchronised at once: a log that is now empty must not keep
        // showing the rows of the last fill.
        model.clear();
        break;
    default:
        return;
    }
    model.sync();
};
