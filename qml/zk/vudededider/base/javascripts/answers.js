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
    var n = t.length;
    var p = this.pos;
    for (;;) {
        var c = t.charCodeAt(p);
        // blank, tab, line feed, carriage return, byte-order mark, no-break space
        if (c === 32 || c === 9 || c === 10 || c === 13 || c === 0xfeff || c === 0xa0) {
            p++;
        } else if (c === 47 && t.charCodeAt(p + 1) === 47) {
            while (p < n && t.charCodeAt(p) !== 10)
                p++;
        } else if (c === 47 && t.charCodeAt(p + 1) === 42) {
            var close = t.indexOf("*/", p + 2);
            this.pos = p;
            if (close < 0)
                this.fail("comment");
            p = close + 2;
        } else {
            this.pos = p;
            return;
        }
    }
};

LiteralReader.prototype.value = function () {
    this.skipSpace();
    var c = this.text.charCodeAt(this.pos);
    if (c === 123) // {
        return this.object();
    if (c === 91) // [
        return this.array();
    if (c === 34 || c === 39) // " '
        return this.string();
    if (c === 45 || c === 43 || c === 46 || isDigit(c)) // - + .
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

// Every step reads from the current position onwards and never copies what
// follows it, so reading costs time in proportion to the answer's length.
function isNameStart(c) {
    return (c >= 97 && c <= 122) || (c >= 65 && c <= 90) || c === 95 || c === 36;
}

function isDigit(c) {
    return c >= 48 && c <= 57;
}

function isHexDigit(c) {
    return isDigit(c) || (c >= 97 && c <= 102) || (c >= 65 && c <= 70);
}

LiteralReader.prototype.identifier = function () {
    var t = this.text;
    var start = this.pos;
    if (start >= t.length || !isNameStart(t.charCodeAt(start)))
        this.fail("name");
    var end = start + 1;
    while (end < t.length) {
        var c = t.charCodeAt(end);
        if (!isNameStart(c) && !isDigit(c))
            break;
        ++end;
    }
    this.pos = end;
    return t.substring(start, end);
};

// [-+]? then 0x<hex>, or digits with an optional fraction and exponent.
LiteralReader.prototype.number = function () {
    var t = this.text;
    var p = this.pos;
    var sign = 1;
    var c = t.charCodeAt(p);
    if (c === 45 || c === 43) {
        sign = c === 45 ? -1 : 1;
        ++p;
    }
    var start = p;
    if (t.charCodeAt(p) === 48 && (t.charCodeAt(p + 1) === 120 || t.charCodeAt(p + 1) === 88)
            && isHexDigit(t.charCodeAt(p + 2))) {
        p += 2;
        while (isHexDigit(t.charCodeAt(p)))
            ++p;
        this.pos = p;
        return sign * parseInt(t.substring(start + 2, p), 16);
    }
    var digits = 0;
    while (isDigit(t.charCodeAt(p))) {
        ++p;
        ++digits;
    }
    if (t.charCodeAt(p) === 46) {
        ++p;
        while (isDigit(t.charCodeAt(p))) {
            ++p;
            ++digits;
        }
    }
    if (digits === 0)
        this.fail("number");
    c = t.charCodeAt(p);
    if (c === 101 || c === 69) {
        var q = p + 1;
        c = t.charCodeAt(q);
        if (c === 45 || c === 43)
            ++q;
        if (isDigit(t.charCodeAt(q))) {
            while (isDigit(t.charCodeAt(q)))
                ++q;
            p = q;
        }
    }
    this.pos = p;
    return sign * parseFloat(t.substring(start, p));
};

// Runs of plain characters are taken as one slice; only escapes are
// looked at one by one.
LiteralReader.prototype.string = function () {
    var t = this.text;
    var quote = t.charCodeAt(this.pos++);
    var parts = [];
    var from = this.pos;
    for (;;) {
        if (this.pos >= t.length)
            this.fail("string");
        var c = t.charCodeAt(this.pos);
        if (c === quote) {
            parts.push(t.substring(from, this.pos));
            this.pos++;
            return parts.length === 1 ? parts[0] : parts.join("");
        }
        if (c === 10)
            this.fail("string");
        if (c !== 92) {
            this.pos++;
            continue;
        }
        parts.push(t.substring(from, this.pos));
        this.pos++;
        var e = t.charAt(this.pos++);
        switch (e) {
        case "n": parts.push("\n"); break;
        case "r": parts.push("\r"); break;
        case "t": parts.push("\t"); break;
        case "b": parts.push("\b"); break;
        case "f": parts.push("\f"); break;
        case "v": parts.push("\v"); break;
        case "0": parts.push("\0"); break;
        case "\n": break;
        case "u":
        case "x":
            var len = e === "u" ? 4 : 2;
            for (var k = 0; k < len; ++k) {
                if (!isHexDigit(t.charCodeAt(this.pos + k)))
                    this.fail("escape");
            }
            parts.push(String.fromCharCode(parseInt(t.substr(this.pos, len), 16)));
            this.pos += len;
            break;
        case "":
            this.fail("string");
            break;
        default:
            parts.push(e);
        }
        from = this.pos;
    }
};

LiteralReader.prototype.array = function () {
    var out = [];
    this.pos++;
    for (;;) {
        this.skipSpace();
        if (this.text.charCodeAt(this.pos) === 93) { // ]
            this.pos++;
            return out;
        }
        out.push(this.value());
        this.skipSpace();
        var c = this.text.charCodeAt(this.pos);
        if (c === 44) { // ,
            this.pos++;
        } else if (c !== 93) {
            this.fail("array");
        }
    }
};

LiteralReader.prototype.object = function () {
    var out = {};
    this.pos++;
    for (;;) {
        this.skipSpace();
        var c = this.text.charCodeAt(this.pos);
        if (c === 125) { // }
            this.pos++;
            return out;
        }
        var name;
        if (c === 34 || c === 39)
            name = this.string();
        else if (isDigit(c))
            name = String(this.number());
        else
            name = this.identifier();
        this.skipSpace();
        if (this.text.charCodeAt(this.pos) !== 58) // :
            this.fail("object");
        this.pos++;
        var v = this.value();
        // Plain data only: no member can reach the object's prototype.
        if (name !== "__proto__")
            out[name] = v;
        this.skipSpace();
        c = this.text.charCodeAt(this.pos);
        if (c === 44) {
            this.pos++;
        } else if (c !== 125) {
            this.fail("object");
        }
    }
};

// JSON.parse keeps a member named "__proto__" as data; the reader drops it.
// Such an answer goes the reader's way so that both give the same value.
function hasProtoMember(v) {
    if (v === null || typeof v !== "object")
        return false;
    if (Object.prototype.hasOwnProperty.call(v, "__proto__"))
        return true;
    for (var k in v) {
        if (hasProtoMember(v[k]))
            return true;
    }
    return false;
}

// The whole text must be one literal (a trailing ";" is tolerated).
// Returns undefined when it is not.
function parseLiteral(text) {
    if (text === null || text === undefined)
        return undefined;
    // Most answers are strict JSON, which the engine's own reader takes far
    // faster; it yields the same value the reader below would.
    try {
        var t = String(text);
        var strict = JSON.parse(t);
        // A member can only be named "__proto__" where the text spells it
        // so or escapes a character of it: a company's phone book is not
        // walked member by member for nothing.
        if ((t.indexOf("__proto__") < 0 && t.indexOf("\\u") < 0) || !hasProtoMember(strict))
            return strict;
    } catch (e) {
        // not strict JSON: the looser notation follows
    }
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
