// Worker of the call-history page: applies one HistoryLoaderMessage to a
// list model and carries the change back to the GUI thread.
//
// A message changes one row through `item`, or many through `items` (list
// rows to append or insert, as the page makes them from the log; row ids
// to remove). Either way the model is synchronised once per message: a
// synchronisation costs the GUI thread a walk over the whole list, so one
// per row would cost the square of the log.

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

WorkerScript.onMessage = function (message) {
    var model = message.model;
    var many = message.items instanceof Array;
    switch (message.action) {
    case "appendmodel":
        model.append(many ? message.items : [message.item]);
        break;
    case "insertmodel":
        insertAtTop(model, many ? message.items : [message.item]);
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
