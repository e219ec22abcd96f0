// The playground's highlighting over the editors' annotated fixtures (editors/tests/*.dic),
// which the Vim syntax and the TextMate grammar pass too: the stream parser runs over each
// fixture with CodeMirror's own StringStream, and at every asserted column the scopes that
// its classes stand for must hold the asserted scopes and none of the excluded ones.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, readdirSync } from "node:fs";
import { fileURLToPath } from "node:url";
import path from "node:path";
import { StringStream } from "@codemirror/language";
import { dicParser } from "../src/dic-language.js";

const fixtures = fileURLToPath(new URL("../../editors/tests/", import.meta.url));

// What each class of the stream parser means, in the grammar's scopes.
const scopesOfClass = {
  header: ["keyword.other.header.zopdic"],
  comment: ["comment.line.number-sign.zopdic"],
  tagPlain: ["entity.name.tag.plain.zopdic"],
  tagFixed: ["entity.name.tag.fixed.zopdic"],
  tagRepeatable: ["entity.name.tag.repeatable.zopdic"],
  invalid: ["invalid.illegal.tag.zopdic"],
  word: ["string.unquoted.word.zopdic"],
  ignored: ["string.unquoted.word.zopdic"], // a word line before the first tag line
  reference: ["variable.other.reference.zopdic"],
  escape: ["constant.character.escape.zopdic"],
  continuation: ["constant.character.escape.continuation.zopdic"],
};

// One assertion line ("#^^^ a b - c" or "#<- a"): [{ from, to, required, excluded }].
function parseAssertion(rest, tokenLength) {
  const ranges = [];
  let scopes;
  const arrow = /^\s*<(~*)(-+)(.*)$/.exec(rest);
  if (arrow) {
    ranges.push([arrow[1].length, arrow[1].length + arrow[2].length]);
    scopes = arrow[3];
  } else {
    const carets = /^[ \t^]*/.exec(rest)[0];
    scopes = rest.slice(carets.length);
    for (const run of carets.matchAll(/\^+/g)) {
      ranges.push([tokenLength + run.index, tokenLength + run.index + run[0].length]);
    }
  }
  const [required, ...excluded] = scopes.split(/\s+-\s+|\s+-$/);
  const names = (s) => s.trim().split(/\s+/).filter(Boolean);
  return ranges.map(([from, to]) => ({
    from, to, required: names(required), excluded: excluded.flatMap(names),
  }));
}

// The fixture's source lines (its first line and the assertions taken out), and its
// assertions, each on a line counted from 0 in the source lines.
function parseFixture(text) {
  const lines = text.replace(/\n$/, "").split("\n");
  const token = /^(\S+)\s+SYNTAX\s+TEST\s/.exec(lines[0])[1];
  const source = [];
  const assertions = [];
  for (const line of lines.slice(1)) {
    const rest = line.slice(token.length);
    if (line.startsWith(token) && /^\s*(\^|<~*-+)/.test(rest)) {
      for (const a of parseAssertion(rest, token.length)) {
        assertions.push({ line: source.length - 1, ...a, text: line });
      }
    } else {
      source.push(line);
    }
  }
  return { source, assertions };
}

// For each source line, the class string of every column, as CodeMirror's stream
// language drives the parser: a blank line through blankLine, each token from stream.pos.
function classesOf(source) {
  const state = dicParser.startState();
  return source.map((line) => {
    const columns = [];
    if (line === "") {
      dicParser.blankLine(state);
      return columns;
    }
    const stream = new StringStream(line, 4, 2);
    while (!stream.eol()) {
      stream.start = stream.pos;
      const name = dicParser.token(stream, state);
      assert.ok(stream.pos > stream.start, `no progress at "${line}":${stream.pos}`);
      for (let i = stream.start; i < stream.pos; i += 1) columns[i] = name;
    }
    return columns;
  });
}

function scopesAt(classes) {
  const scopes = new Set(["source.zopdic"]);
  for (const name of (classes ?? "").split(" ").filter(Boolean)) {
    assert.ok(name in scopesOfClass, `class ${name} has no scopes in the table`);
    for (const scope of scopesOfClass[name]) scopes.add(scope);
  }
  return scopes;
}

const files = readdirSync(fixtures).filter((f) => f.endsWith(".dic")).sort();

test("the fixtures are there", () => {
  assert.ok(files.length > 0, `no fixtures in ${fixtures}`);
});

for (const file of files) {
  test(`every assertion of ${file} holds`, () => {
    const { source, assertions } = parseFixture(readFileSync(path.join(fixtures, file), "utf8"));
    const classes = classesOf(source);
    const failures = [];
    for (const a of assertions) {
      for (let column = a.from; column < a.to; column += 1) {
        const got = scopesAt(classes[a.line][column]);
        const missing = a.required.filter((s) => !got.has(s));
        const unwanted = a.excluded.filter((s) => got.has(s));
        if (missing.length || unwanted.length) {
          failures.push(`line ${a.line + 2} "${source[a.line]}" column ${column}: ` +
            `class "${classes[a.line][column] ?? ""}"` +
            (missing.length ? `, lacks ${missing.join(" ")}` : "") +
            (unwanted.length ? `, has ${unwanted.join(" ")}` : ""));
        }
      }
    }
    assert.deepEqual(failures, [], failures.join("\n"));
  });
}

test("each kind of tag line has a class of its own", () => {
  const classes = classesOf(["#ZopDic 1.00", "*Plain", "+Fixed", "-Repeatable", "*bad name"]);
  assert.deepEqual(classes.slice(1).map((c) => c[0]),
    ["tagPlain", "tagFixed", "tagRepeatable", "invalid"]);
});
