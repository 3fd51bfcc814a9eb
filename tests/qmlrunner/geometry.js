// What a user can see and reach of an item in its window: its rectangle in
// window coordinates, cut by every clipping ancestor and by the window, and
// which item a click at a point would reach.
//
//   import "../qmlrunner/geometry.js" as Geo
//   var why = Geo.unreachable(item)      // "" when the user sees and can click it
//   var r = Geo.visibleRect(item)        // {x, y, width, height} in the window
.pragma library

function rootOf(item) {
    var p = item;
    while (p.parent)
        p = p.parent;
    return p;
}

function intersect(a, b) {
    var x1 = Math.max(a.x, b.x), y1 = Math.max(a.y, b.y);
    var x2 = Math.min(a.x + a.width, b.x + b.width), y2 = Math.min(a.y + a.height, b.y + b.height);
    return { x: x1, y: y1, width: Math.max(0, x2 - x1), height: Math.max(0, y2 - y1) };
}

function rectIn(item, root) {
    var p = item.mapToItem(root, 0, 0);
    return { x: p.x, y: p.y, width: item.width, height: item.height };
}

// Where a Text's letters are drawn, in `root`'s coordinates: its content
// placed by its alignment, which may reach past its box (a Text of width 0
// is not elided but drawn whole).
function paintedRect(text, root) {
    // Qt's alignment flags: a library script sees no QML type names.
    var right = 0x2, hcenter = 0x4, bottom = 0x40, vcenter = 0x80;
    var dx = text.horizontalAlignment === right ? text.width - text.contentWidth
           : text.horizontalAlignment === hcenter ? (text.width - text.contentWidth) / 2 : 0;
    var dy = text.verticalAlignment === bottom ? text.height - text.contentHeight
           : text.verticalAlignment === vcenter ? (text.height - text.contentHeight) / 2 : 0;
    var p = text.mapToItem(root, dx, dy);
    return { x: p.x, y: p.y, width: text.contentWidth, height: text.contentHeight };
}

// Whether `inner` lies inside `outer`, to half a pixel.
function contains(outer, inner) {
    return inner.x >= outer.x - 0.5 && inner.y >= outer.y - 0.5
        && inner.x + inner.width <= outer.x + outer.width + 0.5
        && inner.y + inner.height <= outer.y + outer.height + 0.5;
}

function describe(r) {
    return "(" + Math.round(r.x) + "," + Math.round(r.y) + " " + Math.round(r.width) + "x" + Math.round(r.height) + ")";
}

// The part of the item inside the window and inside every clipping ancestor,
// in window coordinates.
function visibleRect(item) {
    var root = rootOf(item);
    var r = rectIn(item, root);
    for (var p = item.parent; p; p = p.parent) {
        if (p.clip)
            r = intersect(r, rectIn(p, root));
    }
    // The root is the window's content item, as large as the window.
    return intersect(r, { x: 0, y: 0, width: root.width, height: root.height });
}

function effectivelyShown(item) {
    for (var p = item; p; p = p.parent) {
        if (!p.visible || p.opacity <= 0)
            return false;
    }
    return true;
}

// Items that take a click for themselves: mouse areas, text fields and
// flickables (which take a press on their empty parts).
function takesMouse(item) {
    if (!item.enabled)
        return false;
    return ("acceptedButtons" in item && "containsMouse" in item)
        || ("cursorPosition" in item && "selectByMouse" in item)
        || ("flicking" in item && "contentY" in item && item.interactive);
}

function paintOrder(item) {
    var kids = [];
    var list = item.children || [];
    for (var i = 0; i < list.length; ++i)
        kids.push({ item: list[i], at: i });
    // Later and higher children lie on top; a stable sort keeps sibling order.
    kids.sort(function (a, b) { return a.item.z !== b.item.z ? b.item.z - a.item.z : b.at - a.at; });
    return kids.map(function (k) { return k.item; });
}

// The topmost item at (x, y) of `item`'s coordinates, searching `item` and
// its descendants, that would take a click there or is part of `target`;
// null when there is none.
function receiverAt(item, x, y, target) {
    if (!item.visible || item.opacity <= 0)
        return null;
    var inside = x >= 0 && y >= 0 && x < item.width && y < item.height;
    if (item.clip && !inside)
        return null;
    var kids = paintOrder(item);
    for (var i = 0; i < kids.length; ++i) {
        var k = kids[i];
        var hit = receiverAt(k, x - k.x, y - k.y, target);
        if (hit)
            return hit;
    }
    return inside && (takesMouse(item) || (target && isWithin(item, target))) ? item : null;
}

function isWithin(item, ancestor) {
    for (var p = item; p; p = p.parent) {
        if (p === ancestor)
            return true;
    }
    return false;
}

// "" when the item is shown, has a size, lies wholly in the window and in
// its clipping ancestors, and no item that takes clicks lies over its
// centre or its corners (a click there reaches the item or one of its
// children, or for a plain text or image, nothing else); otherwise why
// not. `whole` false accepts an item only partly visible as long as its
// centre is reachable.
function unreachable(item, whole) {
    if (!item)
        return "no item";
    if (!effectivelyShown(item))
        return "not shown";
    if (item.width <= 0 || item.height <= 0)
        return "size " + item.width + "x" + item.height;
    var root = rootOf(item);
    var full = rectIn(item, root);
    var seen = visibleRect(item);
    if (whole !== false && (seen.width < full.width - 0.5 || seen.height < full.height - 0.5))
        return "cut off: " + describe(full) + " shows only " + describe(seen);
    if (seen.width <= 0 || seen.height <= 0)
        return "outside the window: " + describe(full);
    // The centre and the corners, 2 px in.
    var inset = Math.min(2, seen.width / 2, seen.height / 2);
    var points = [[seen.x + seen.width / 2, seen.y + seen.height / 2],
                  [seen.x + inset, seen.y + inset], [seen.x + seen.width - inset, seen.y + inset],
                  [seen.x + inset, seen.y + seen.height - inset],
                  [seen.x + seen.width - inset, seen.y + seen.height - inset]];
    if (whole === false)
        points = points.slice(0, 1);
    for (var i = 0; i < points.length; ++i) {
        var px = points[i][0], py = points[i][1];
        var hit = receiverAt(root, px, py, item);
        if (hit && !isWithin(hit, item))
            return "covered at " + Math.round(px) + "," + Math.round(py) + " by " + String(hit)
                + (hit.objectName ? " '" + hit.objectName + "'" : "") + " in " + String(hit.parent);
    }
    return "";
}

// "" when the two items' visible rectangles do not overlap.
function overlapping(a, b) {
    var r = intersect(visibleRect(a), visibleRect(b));
    return r.width > 0.5 && r.height > 0.5 ? "overlap " + describe(r) : "";
}

// The first item named `name` under `item` (itself included), looking into
// children, content items and, for list views, their delegates.
function find(item, name) {
    if (!item)
        return null;
    if (item.objectName === name)
        return item;
    var kids = item.children || [];
    for (var i = 0; i < kids.length; ++i) {
        var hit = find(kids[i], name);
        if (hit)
            return hit;
    }
    var inner = item.contentItem;
    if (inner && inner !== item && inner.parent !== item)
        return find(inner, name);
    return null;
}

// Every item named `name` under `item`, in tree order.
function findAll(item, name, out) {
    out = out || [];
    if (!item)
        return out;
    if (item.objectName === name)
        out.push(item);
    var kids = item.children || [];
    for (var i = 0; i < kids.length; ++i)
        findAll(kids[i], name, out);
    var inner = item.contentItem;
    if (inner && inner !== item && inner.parent !== item)
        findAll(inner, name, out);
    return out;
}

// Where everything shown under `item` lies in the window and how opaque it
// is, as one string: two equal strings a moment apart mean nothing moves
// there any more (a slide-in or a fade is over).
function layoutKey(item) {
    var out = [];
    var root = rootOf(item);
    function walk(it) {
        if (!it.visible)
            return;
        var r = rectIn(it, root);
        out.push(Math.round(r.x), Math.round(r.y), Math.round(it.width), Math.round(it.height),
                 Math.round(it.opacity * 100));
        var kids = it.children || [];
        for (var i = 0; i < kids.length; ++i)
            walk(kids[i]);
    }
    walk(item);
    return out.join(",");
}
