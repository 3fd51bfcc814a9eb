// Readers for what the service's web hosts send back. Every answer is read as
// data: the service writes JSON, or the looser object notation of a script
// (unquoted names, single quotes), or a line of script that assigns such a
// value to a variable. Nothing of an answer is ever evaluated.
.pragma library

// Parses one literal value (object, array, string, number, true, false,
// null) starting at text[pos]. Returns { value, end } or throws.
function LiteralReader(text) {
    this.text = String(text);
    this.pos = 0;
}

LiteralReader.prototype.fail = function (what) {
    throw new Error("unreadable answer: " + what + " at " + this.pos);
};

LiteralReader.prototype.skipSpace = function () {
    var t = this.text;
    for (;;) {
        var c = t.charAt(this.pos);
        if (c === " " || c === "\t" || c === "\n" || c === "\r" || c === "\ufeff" || c === "\u00a0") {
            this.pos++;
        } else if (c === "/" && t.charAt(this.pos + 1) === "/") {
            while (this.pos < t.length && t.charAt(this.pos) !== "\n")
                this.pos++;
        } else if (c === "/" && t.charAt(this.pos + 1) === "*") {
            var close = t.indexOf("*/", this.pos + 2);
            if (close < 0)
                this.fail("comment");
            this.pos = close + 2;
        } else {
            return;
        }
    }
};

LiteralReader.prototype.value = function () {
    this.skipSpace();
    var c = this.text.charAt(this.pos);
    if (c === "{")
        return this.object();
    if (c === "[")
        return this.array();
    if (c === "\"" || c === "'")
        return this.string();
    if (c === "-" || c === "+" || c === "." || (c >= "0" && c <= "9"))
        return this.number();
    var word = this.identifier();
    if (word === "true")
        return true;
    if (word === "false")
        return false;
    if (word === "null")
        return null;
    if (word === "undefined")
        return undefined;
    return this.fail("value");
};

LiteralReader.prototype.identifier = function () {
    var m = /^[A-Za-z_$][A-Za-z0-9_$]*/.exec(this.text.substring(this.pos));
    if (!m)
        this.fail("name");
    this.pos += m[0].length;
    return m[0];
};

LiteralReader.prototype.number = function () {
    var m = /^[-+]?(0[xX][0-9a-fA-F]+|(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?)/.exec(this.text.substring(this.pos));
    if (!m)
        this.fail("number");
    this.pos += m[0].length;
    var s = m[0];
    var sign = 1;
    if (s.charAt(0) === "-" || s.charAt(0) === "+") {
        sign = s.charAt(0) === "-" ? -1 : 1;
        s = s.substring(1);
    }
    return sign * (/^0[xX]/.test(s) ? parseInt(s, 16) : parseFloat(s));
};

LiteralReader.prototype.string = function () {
    var t = this.text;
    var quote = t.charAt(this.pos++);
    var out = "";
    for (;;) {
        if (this.pos >= t.length)
            this.fail("string");
        var c = t.charAt(this.pos++);
        if (c === quote)
            return out;
        if (c === "\n")
            this.fail("string");
        if (c !== "\\") {
            out += c;
            continue;
        }
        var e = t.charAt(this.pos++);
        switch (e) {
        case "n": out += "\n"; break;
        case "r": out += "\r"; break;
        case "t": out += "\t"; break;
        case "b": out += "\b"; break;
        case "f": out += "\f"; break;
        case "v": out += "\v"; break;
        case "0": out += "\0"; break;
        case "\n": break;
        case "u":
        case "x":
            var len = e === "u" ? 4 : 2;
            var hex = t.substr(this.pos, len);
            if (!/^[0-9a-fA-F]+$/.test(hex) || hex.length !== len)
                this.fail("escape");
            out += String.fromCharCode(parseInt(hex, 16));
            this.pos += len;
            break;
        default:
            out += e;
        }
    }
};

LiteralReader.prototype.array = function () {
    var out = [];
    this.pos++;
    for (;;) {
        this.skipSpace();
        if (this.text.charAt(this.pos) === "]") {
            this.pos++;
            return out;
        }
        out.push(this.value());
        this.skipSpace();
        var c = this.text.charAt(this.pos);
        if (c === ",") {
            this.pos++;
        } else if (c !== "]") {
            this.fail("array");
        }
    }
};

LiteralReader.prototype.object = function () {
    var out = {};
    this.pos++;
    for (;;) {
        this.skipSpace();
        var c = this.text.charAt(this.pos);
        if (c === "}") {
            this.pos++;
            return out;
        }
        var name;
        if (c === "\"" || c === "'")
            name = this.string();
        else if (c >= "0" && c <= "9")
            name = String(this.number());
        else
            name = this.identifier();
        this.skipSpace();
        if (this.text.charAt(this.pos) !== ":")
            this.fail("object");
        this.pos++;
        var v = this.value();
        // Plain data only: no member can reach the object's prototype.
        if (name !== "__proto__")
            out[name] = v;
        this.skipSpace();
        c = this.text.charAt(this.pos);
        if (c === ",") {
            this.pos++;
        } else if (c !== "}") {
            this.fail("object");
        }
    }
};

// The whole text must be one literal (a trailing ";" is tolerated).
// Returns undefined when it is not.
function parseLiteral(text) {
    if (text === null || text === undefined)
        return undefined;
    try {
        var r = new LiteralReader(text);
        var v = r.value();
        r.skipSpace();
        if (r.text.charAt(r.pos) === ";")
            r.pos++;
        r.skipSpace();
        if (r.pos !== r.text.length)
            return undefined;
        return v;
    } catch (e) {
        return undefined;
    }
}

// The value a script answer assigns to `name` ("var name = <literal>;").
// Only a literal is accepted; anything else yields undefined. What follows
// the assignment is ignored, never run.
function scriptValue(text, name) {
    if (text === null || text === undefined)
        return undefined;
    var t = String(text);
    var re = new RegExp("(^|[\\s;{}(])(?:var\\s+|let\\s+|const\\s+|window\\.)?" + name + "\\s*=(?!=)", "g");
    var m = re.exec(t);
    if (!m)
        return undefined;
    try {
        var r = new LiteralReader(t);
        r.pos = m.index + m[0].length;
        var v = r.value();
        r.skipSpace();
        var c = r.text.charAt(r.pos);
        // The literal must end the statement: a value that goes on into an
        // expression ("= 'x' + f()", "= {}.constructor(...)") is not data.
        if (c !== "" && c !== ";" && c !== "\n" && c !== "}" && c !== ",")
            return undefined;
        return v;
    } catch (e) {
        return undefined;
    }
}

// "0|..." is success; a failure is "code|message|...". Returns
// { ok, message } or null when the text is neither.
function statusText(text) {
    var t = text === null || text === undefined ? "" : String(text);
    if (t.charAt(0) === "0")
        return { ok: true, message: "" };
    var pieces = t.split("|");
    if (pieces.length < 2)
        return null;
    return { ok: false, message: pieces[1] };
}

// "code,message". Returns { code, message } or null without a ",".
function smsStatusText(text) {
    var t = text === null || text === undefined ? "" : String(text);
    var pieces = t.split(",");
    if (pieces.length < 2)
        return null;
    return { code: pieces[0].trim(), message: pieces[1] };
}

// "0" + one separator + entries each closed by "&"; the second ";"-field
// of an entry is a number of free days. Null when the text is not a list.
function freeDays(text) {
    var t = text === null || text === undefined ? "" : String(text);
    if (t.charAt(0) !== "0")
        return null;
    var entries = t.substring(2).split("&");
    entries.pop();
    var days = [];
    for (var i = 0; i < entries.length; ++i) {
        var fields = entries[i].split(";");
        days.push(fields.length > 1 ? fields[1] : "");
    }
    return days;
}
