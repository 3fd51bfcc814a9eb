// Worker of the call-history page: applies one HistoryLoaderMessage to a
// list model and carries the change back to the GUI thread.
//
// A message changes one row through `item`, or many through `items` (rows
// to append or insert, row ids to remove). Either way the model is
// synchronised once per message: a synchronisation costs the GUI thread a
// walk over the whole list, so one per row would cost the square of the log.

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
// removal and insertion. Each row goes to the top in turn, so the last one
// given ends first.
function insertAtTop(model, newRows) {
    var rows = [];
    for (var n = newRows.length - 1; n >= 0; --n)
        rows.push(newRows[n]);
    for (var i = 0; i < model.count; ++i) {
        var r = model.get(i);
        // Copied member by member: what get() returns dies with clear().
        rows.push({ calllogid: r.calllogid, avatar: r.avatar, contact: r.contact, number: r.number,
                    direction: r.direction, calldate: r.calldate, duration: r.duration });
    }
    model.clear();
    model.append(rows);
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

// Every row whose id is listed goes, in one walk from the end; neighbours
// go together.
function removeRows(model, calllogids) {
    var gone = {};
    for (var k = 0; k < calllogids.length; ++k)
        gone[calllogids[k]] = true;
    var end = model.count;
    for (var i = model.count - 1; i >= -1; --i) {
        if (i >= 0 && gone[model.get(i).calllogid] === true)
            continue;
        if (end > i + 1)
            model.remove(i + 1, end - (i + 1));
        end = i;
    }
}

function listRows(items) {
    var rows = [];
    for (var i = 0; i < items.length; ++i)
        rows.push(listRow(items[i]));
    return rows;
}

WorkerScript.onMessage = function (message) {
    var model = message.model;
    var many = message.items instanceof Array;
    switch (message.action) {
    case "appendmodel":
        if (many)
            model.append(listRows(message.items));
        else
            model.append(listRow(message.item));
        break;
    case "insertmodel":
        insertAtTop(model, many ? listRows(message.items) : [listRow(message.item)]);
        break;
    case "removemodel":
        if (many)
            removeRows(model, message.items);
        else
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
