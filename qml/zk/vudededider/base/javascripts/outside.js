// Values that come from outside the program (the service's answers, a
// caller's SIP headers, a news site, the phone book): how they are read,
// shown and followed. Such a value is shown as the text it is, never as
// markup: markup could draw what the value does not say and make the
// program fetch whatever an image tag names.
.pragma library

function textOf(value) {
    return value === null || value === undefined ? "" : String(value);
}

// For the few texts shown as rich text around a value from outside (the
// info bar, the message dialog): the value's own markup shows as typed.
function escaped(value) {
    return textOf(value).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
        .replace(/"/g, "&quot;").replace(/'/g, "&#39;");
}

var entities = { amp: "&", lt: "<", gt: ">", quot: "\"", apos: "'", nbsp: "\u00a0" };

function decodeEntity(whole, name) {
    if (name.charAt(0) === "#") {
        var code = name.charAt(1) === "x" || name.charAt(1) === "X" ? parseInt(name.substring(2), 16)
                                                                   : parseInt(name.substring(1), 10);
        return code > 0 && code <= 0x10ffff ? String.fromCodePoint(code) : whole;
    }
    var known = entities[name.toLowerCase()];
    return known !== undefined ? known : whole;
}

// The words of a piece of markup (a news item's description), for a plain
// text: tags dropped, the common entities read, nothing fetched or run.
function markupAsText(value) {
    return textOf(value)
        .replace(/<(script|style)\b[\s\S]*?<\/\1\s*>/gi, "")
        .replace(/<br\s*\/?>|<\/p\s*>/gi, "\n")
        .replace(/<[^>]*>?/g, "")
        .replace(/&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[A-Za-z]{2,8});/g, decodeEntity)
        .replace(/[ \t\r\f]+/g, " ")
        .replace(/ ?\n ?/g, "\n")
        .trim();
}

// The caller's number from the remote party the engine reports with an
// incoming call: `"Name" <sip:number@host>`, `Name <sip:number@host>` or
// `sip:number@host`. The display name is the caller's to choose and may hold
// "@", "<" and quotes; it is stepped over as a quoted string, and the number
// is taken from the last <sip:...> address after it.
function callerNumber(remote) {
    var t = textOf(remote).trim();
    var from = 0;
    if (t.charAt(0) === "\"") {
        from = 1;
        while (from < t.length && t.charAt(from) !== "\"")
            from += t.charAt(from) === "\\" ? 2 : 1;
        from += 1;
    }
    var rest = t.substring(from);
    var address = null;
    var re = /<\s*((?:sips?|tel):[^>]*)>/gi;
    var m;
    while ((m = re.exec(rest)) !== null)
        address = m[1];
    if (address === null) {
        // A bare address: what follows ";" belongs to the header.
        address = rest.trim().split(";")[0];
    }
    var user = /^\s*(?:sips?|tel):([^@]*)(@|$)/i.exec(address);
    if (!user)
        return "";
    // Parameters of the user part (";phone-context=...") are no digits.
    return user[1].split(";")[0].trim();
}

// The scheme of a link, for the log: the rest may carry the account's
// session and stays out of it.
function schemeOf(text) {
    var m = /^([A-Za-z][A-Za-z0-9+.-]*):/.exec(text);
    return m ? m[1].toLowerCase() + ":" : (text === "" ? "(empty)" : "(no scheme)");
}

// The one door to the user's browser. Links come from the service and from
// news feeds; only web pages are opened: a file:, smb: or ftp: link, or
// anything the desktop would hand to another program, is refused and logged.
function openLink(url, what) {
    var target = textOf(url).trim();
    if (!/^https?:\/\/[^\s\/?#]/i.test(target) || /[\u0000-\u001f\u007f]/.test(target)) {
        console.log("Links: refused to open " + (what || "a link") + " (" + schemeOf(target)
                    + "): only whole http and https addresses are opened");
        return false;
    }
    console.log("Links: opening", what || "a link", "in the browser");
    return Qt.openUrlExternally(target);
}
