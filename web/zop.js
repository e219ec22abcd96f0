// zop.js -- zop-engine's instances: the zop maxim engine and its dictionary workbench,
// compiled to WebAssembly. The package's two entries (index.js for browsers and
// bundlers, node.js for Node) differ only in how they read the module's bytes.
//
// Each instance has its own memory and so its own dictionary. This side gives the module
// its bytes and its memory, reads its standard error as bytes (the library's messages
// are Shift_JIS), and ends only the instance where the library would end the process.
import createZopModule from './zop-module.mjs';

const PAGE = 65536;
const MAX_PAGES = 32767;  // what the module may grow to: 2 GiB less a page
const INITIAL_PAGES = 64;  // 4 MiB, as the module was built with
const LEAST_MEMORY = INITIAL_PAGES * PAGE;
const MOST_MEMORY = MAX_PAGES * PAGE;
const NO_MAXIM = 0xFFFFFFFF;  // the length of a run without a maxim in a sample's lengths

// Marks a message of the catalogue (po/) for xgettext; it is the message.
const N_ = (message) => message;

// format with each %N$s replaced by args[N - 1], as the workbench formats its messages.
function format(text, args) {
  return text.replace(/%(\d+)\$s|%%/g, (all, n) => (n ? String(args[n - 1] ?? '') : '%'));
}

// The module's code of a language option: 1 for 'ja', 0 for English.
function languageCode(language, where) {
  if (language === undefined || language === 'en') return 0;
  if (language === 'ja') return 1;
  throw new RangeError(`zop-engine: ${where} language is 'en' or 'ja', not ${describe(language)}`);
}

/** Thrown where UTF-8 text does not convert to Shift_JIS; `problems` are convert's. */
export class ConvertError extends Error {
  constructor(problems, translate = (m) => m) {
    const first = problems.find((p) => p.severity === 'error') ?? problems[0];
    const where = first.column
      ? format(translate(N_('line %1$s, column %2$s')), [first.line, first.column])
      : format(translate(N_('line %1$s')), [first.line]);
    super(format(translate(N_('the text does not convert to Shift_JIS: %1$s: %2$s')),
      [where, first.message]) +
      (problems.length > 1 ? format(translate(N_(' (and %1$s more)')), [problems.length - 1]) : ''));
    this.name = 'ConvertError';
    this.problems = problems;
  }
}

const encoder = new TextEncoder();
const decoder = new TextDecoder('utf-8');
// Text that the module made, where a byte order mark at the start is a character of it.
const textDecoder = new TextDecoder('utf-8', { ignoreBOM: true });
const utf16 = new TextDecoder('utf-16le', { ignoreBOM: true });
const none = Object.freeze([]);  // the messages of a call that caused none

// Each half of a surrogate pair alone in text, which TextEncoder makes U+FFFD: its line and
// column as zopdic counts them (line feeds from 1, characters from 1), and which half.
function loneSurrogates(text) {
  const found = [];
  if (typeof text !== 'string' || (text.isWellFormed && text.isWellFormed())) return found;
  let line = 1, column = 1;
  for (let i = 0; i < text.length; i++, column++) {
    const u = text.charCodeAt(i);
    if (u === 10) {
      line++;
      column = 0;
    } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.length &&
        text.charCodeAt(i + 1) >= 0xDC00 && text.charCodeAt(i + 1) <= 0xDFFF) {
      i++;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      found.push({ line, column, high: u <= 0xDBFF });
    }
  }
  return found;
}

// The problems of text, with the U+FFFD that stands for half a surrogate pair told as
// what it was in the string.
function toldAsPassed(problems, text, translate = (m) => m) {
  const halves = loneSurrogates(text);
  if (!halves.length || !Array.isArray(problems)) return problems;
  for (const p of problems) {
    const half = p.code === 'no-shift-jis-form' && halves.find((h) => h.line === p.line && h.column === p.column);
    if (!half) continue;
    p.code = 'not-utf8';
    p.message = translate(half.high
      ? N_('half a character stands here in the string passed: a high surrogate (\\uD800-\\uDBFF) without the low one after it, read as U+FFFD; the character is lost')
      : N_('half a character stands here in the string passed: a low surrogate (\\uDC00-\\uDFFF) without the high one before it, read as U+FFFD; the character is lost'));
  }
  return problems;
}

class Zop {
  #m;
  #memory;
  #err = [];  // the chunks written to standard error during the call
  #ended = null;  // the Error that ended the instance
  #passed = null;  // the data of the call under way, for toldAsPassed
  #language = 0;  // the instance's language: the module's code of it
  /** The messages of the last call. */
  messages = none;

  constructor(m, memory, language = 0) {
    this.#m = m;
    this.#memory = memory;
    this.#language = language;
    m.writeBytes = (fd, bytes) => { this.#err.push(bytes.slice()); };
  }

  #view = new Uint8Array(0);

  // The instance's memory; a view that the memory's growth detached is made again.
  #heap() {
    if (this.#view.length === 0) this.#view = new Uint8Array(this.#memory.buffer);
    return this.#view;
  }

  // Copies bytes into the instance's memory; the pointer is to be freed.
  #put(bytes) {
    const p = this.#m._malloc(Math.max(1, bytes.length));
    if (!p) {
      throw new RangeError(`zop-engine: the data (${bytes.length} bytes) does not fit in the ` +
        "instance's memory; createZop({ memory }) gives it more");
    }
    this.#heap().set(bytes, p);
    return p;
  }

  #cstring(text) {
    const bytes = encoder.encode(text);
    const withNul = new Uint8Array(bytes.length + 1);
    withNul.set(bytes);
    return this.#put(withNul);
  }

  #read(ptr, size) { return this.#heap().slice(ptr, ptr + size); }
  #bytes() { return this.#read(this.#m._zw_bytes(), this.#m._zw_bytes_size()); }
  #text() {
    const p = this.#m._zw_bytes();
    return textDecoder.decode(this.#heap().subarray(p, p + this.#m._zw_bytes_size()));
  }
  #json() {
    const p = this.#m._zw_json();
    return JSON.parse(decoder.decode(this.#heap().subarray(p, p + this.#m._zw_json_size())));
  }

  // Shift_JIS in the instance's memory as a UTF-8 terminal shows it, U+FFFD where it
  // does not convert.
  #decodeAt(p, size) {
    this.#m._zw_decode(p, size);
    return this.#text();
  }

  #decode(bytes) {
    const p = this.#put(bytes);
    try {
      return this.#decodeAt(p, bytes.length);
    } finally {
      this.#m._free(p);
    }
  }

  // The messages written during the call, one per line, decoded.
  #takeMessages() {
    if (this.#err.length === 0) return none;
    const chunks = this.#err;
    this.#err = [];
    const bytes = new Uint8Array(chunks.reduce((n, c) => n + c.length, 0));
    let at = 0;
    for (const c of chunks) {
      bytes.set(c, at);
      at += c.length;
    }
    const lines = [];
    let start = 0;
    for (let i = 0; i < bytes.length; i++) {
      if (bytes[i] === 10) {
        lines.push(bytes.subarray(start, i));
        start = i + 1;
      }
    }
    if (start < bytes.length) lines.push(bytes.subarray(start));
    // A message of its own ends in a line break, to which the library adds one.
    return lines.filter((line) => line.length > 0).map((line) => this.#decode(line));
  }

  #end(error, status) {
    if (status !== null) error.status = status;
    this.#ended = error;
    return error;
  }

  #live() {
    if (this.#ended) {
      throw new Error(`zop-engine: this instance has ended (${this.#ended.message}); make a new one`);
    }
  }

  // What a call that the module failed in throws: where the library ended the process,
  // or the instance met a fault, the instance ends.
  #failed(e) {
    if (e && e.name === 'ExitStatus') {
      const messages = this.#takeMessages();
      this.messages = messages;
      const error = new Error(messages.join('\n') || `the library ended with status ${e.status}`);
      error.messages = messages;
      return this.#end(error, e.status);
    }
    if (e instanceof WebAssembly.RuntimeError) {
      this.#takeMessages();
      return this.#end(new Error(`zop-engine: the instance failed: ${e.message}`), null);
    }
    return e;
  }

  // Runs fn on the module with the dictionary data in its memory (as bytes, and whether
  // they are UTF-8 text); collects the call's messages.
  #call(data, fn, what = 'data', language = this.#language) {
    this.#live();
    this.#passed = data;
    this.#m._zw_language(language);
    let bytes = data, utf8 = 0;
    if (typeof data === 'string') {
      bytes = encoder.encode(data);
      utf8 = 1;
    } else if (!(data instanceof Uint8Array)) {
      throw new TypeError(`zop-engine: ${what} must be a Uint8Array or a string, not ${describe(data)}`);
    }
    this.#err = [];
    let p = 0;
    try {
      p = this.#put(bytes);
      const result = fn(p, bytes.length, utf8);
      this.messages = this.#takeMessages();
      return result;
    } catch (e) {
      throw this.#failed(e);
    } finally {
      if (p && !this.#ended) this.#m._free(p);
    }
  }

  // The module's own message in the language of the call under way.
  #translate(message) {
    const s = this.#cstring(message);
    try {
      const p = this.#m._zw_translate(s);
      const heap = this.#heap();
      let end = p;
      while (heap[end] !== 0) end++;
      return decoder.decode(heap.subarray(p, end));
    } finally {
      this.#m._free(s);
    }
  }

  // The ConvertError of the call under way, whose problems the module gave as JSON, in
  // the call's language.
  #notConverted() {
    const translate = (m) => this.#translate(m);
    return new ConvertError(toldAsPassed(this.#json(), this.#passed, translate), translate);
  }

  // The language of a call: its option, else the instance's.
  #languageOf(options, where) {
    const language = (options ?? {}).language;
    return language === undefined ? this.#language : languageCode(language, where);
  }

  /** A file as an editor opens it. */
  open(bytes, options = {}) {
    if (!(bytes instanceof Uint8Array)) {
      throw new TypeError(`zop-engine: open takes a Uint8Array, not ${describe(bytes)}`);
    }
    return this.#call(bytes, (p, n) => {
      this.#m._zw_open(p, n);
      const r = this.#json();
      return { text: decoder.decode(this.#bytes()), encoding: r.encoding, exact: r.exact,
        lineEnd: r.lineEnd, problems: r.problems };
    }, 'data', this.#languageOf(options, "open's"));
  }

  /** Loads a dictionary: the library's load result and its messages. */
  load(data, options = {}) {
    const language = this.#languageOf(options, "load's");
    const result = this.#call(data, (p, n, utf8) => {
      const r = this.#m._zw_load(p, n, utf8);
      if (r < 0) throw this.#notConverted();
      return r;
    }, 'the dictionary', language);
    return { result, messages: this.messages };
  }

  // Makes the next maxim; gives read its place and length in the instance's memory, or
  // returns null.
  #make(read) {
    this.#live();
    if (this.#err.length) this.#err = [];
    try {
      const p = this.#m._zw_make();
      const maxim = p ? read(p, this.#m._zw_make_size()) : null;
      this.messages = this.#err.length ? this.#takeMessages() : none;
      return maxim;
    } catch (e) {
      throw this.#failed(e);
    }
  }

  #readBytes = (p, n) => pooledCopy(this.#heap(), p, n);
  #readText = (p, n) => this.#decodeAt(p, n);

  /** The next maxim of the loaded dictionary, or null. */
  make() { return this.#make(this.#readText); }

  /** The next maxim as the library's Shift_JIS bytes, or null. */
  makeBytes() { return this.#make(this.#readBytes); }

  // Whether text is a tag name, as the engine reads one.
  #isTagName(text) {
    const bytes = encoder.encode(text);
    const p = this.#put(bytes);
    try {
      return this.#m._zw_is_tag_name(p, bytes.length) === 1;
    } finally {
      this.#m._free(p);
    }
  }

  // Refuses a sample's count, seed and start that the engine cannot take; returns whether
  // a seed is given.
  #sampleOptions(count, seed, start) {
    if (!Number.isInteger(count) || count < 0) throw new RangeError('zop-engine: count must be an integer from 0 up');
    const hasSeed = seed !== undefined && seed !== null;
    if (hasSeed && !(Number.isInteger(seed) && seed >= 0 && seed <= 0xFFFFFFFF)) {
      throw new RangeError('zop-engine: the seed must be an integer from 0 to 4294967295');
    }
    if (typeof start !== 'string' || (start !== '' && !this.#isTagName(start))) {
      throw new RangeError(`zop-engine: a tag name holds only ASCII letters, digits and underscores, not '${start}'`);
    }
    return hasSeed;
  }

  /** What zopdic sample does. */
  sample(data, { count = 10, seed, start = '', trace = false, language } = {}) {
    const code = this.#languageOf({ language }, "sample's");
    const hasSeed = this.#sampleOptions(count, seed, start);
    const r = this.#call(data, (p, n, utf8) => {
      const s = this.#cstring(start);
      let rc;
      try {
        rc = this.#m._zw_sample(p, n, utf8, count, hasSeed ? 1 : 0, hasSeed ? seed >>> 0 : 0,
          s, trace ? 1 : 0);
      } finally {
        this.#m._free(s);
      }
      if (rc === -1) throw this.#notConverted();
      if (rc === -2) throw new RangeError(`zop-engine: there is no tag ${start}`);
      return trace ? this.#json() : { result: rc, runs: this.#runs() };
    }, 'the dictionary', code);
    return { result: r.result, runs: r.runs, messages: this.messages };
  }

  /** How often a sample's maxims used each word line and each tag (zopdic sample --usage). */
  usage(data, { count = 1000, seed, start = '', language } = {}) {
    const code = this.#languageOf({ language }, "usage's");
    const hasSeed = this.#sampleOptions(count, seed, start);
    const r = this.#call(data, (p, n, utf8) => {
      const s = this.#cstring(start);
      let rc;
      try {
        rc = this.#m._zw_usage(p, n, utf8, count, hasSeed ? 1 : 0, hasSeed ? seed >>> 0 : 0, s);
      } finally {
        this.#m._free(s);
      }
      if (rc === -1) throw new ConvertError(this.#json(), (m) => this.#translate(m));
      if (rc === -2) throw new RangeError(`zop-engine: there is no tag ${start}`);
      const u = this.#json();
      return { result: rc, maxims: count, made: u.made ?? 0, words: u.words ?? [], tags: u.tags ?? [],
        unused: u.unused ?? [] };
    }, 'the dictionary', code);
    return { ...r, messages: this.messages };
  }

  // The runs of a sample without trace: the maxims' text in one piece, as UTF-16 (which
  // becomes a string faster than UTF-8 does), and the length of each.
  #runs() {
    const count = this.#m._zw_lengths_count();
    const lengths = new Uint32Array(this.#memory.buffer, this.#m._zw_lengths(), count);
    const p = this.#m._zw_units();
    const text = utf16.decode(this.#heap().subarray(p, p + 2 * this.#m._zw_units_size()));
    const runs = new Array(count);
    let at = 0;
    for (let i = 0; i < count; i++) {
      const n = lengths[i];
      if (n === NO_MAXIM) {
        runs[i] = { maxim: null };
      } else {
        runs[i] = { maxim: text.slice(at, at + n) };
        at += n;
      }
    }
    return runs;
  }

  /** zopdic check's problems. */
  check(data, { name = 'dictionary.dic', language } = {}) {
    const code = this.#languageOf({ language }, "check's");
    return this.#call(data, (p, n, utf8) => {
      const s = this.#cstring(String(name));
      try {
        this.#m._zw_check(p, n, utf8, s);
        return toldAsPassed(this.#json(), this.#passed, (m) => this.#translate(m));
      } finally {
        this.#m._free(s);
      }
    }, 'the dictionary', code);
  }

  /**
   * check's problems as an editor lists them: at most shown (200 unless given) of each
   * kind and severity, and for each kind with more, how many are left out and the first
   * of them.
   */
  checkListed(data, { name = 'dictionary.dic', shown = 200, language } = {}) {
    const code = this.#languageOf({ language }, "checkListed's");
    if (!(typeof shown === 'number' && shown >= 1)) {
      throw new RangeError(`zop-engine: shown is a number of problems from 1 up, not ${describe(shown)}`);
    }
    return this.#call(data, (p, n, utf8) => {
      const s = this.#cstring(String(name));
      try {
        this.#m._zw_check_listed(p, n, utf8, s, Math.min(shown, 1e18));
        return this.#json();
      } finally {
        this.#m._free(s);
      }
    }, 'the dictionary', code);
  }

  // The language server's help of kind (0 completions, 1 definition, 2 outline) at the
  // UTF-16 index at of text, with the text's byte offsets in the JSON made indexes again.
  #help(text, kind, at = 0) {
    if (typeof text !== 'string') {
      throw new TypeError(`zop-engine: the text must be a string, not ${describe(text)}`);
    }
    if (!(Number.isInteger(at) && at >= 0 && at <= text.length)) {
      throw new RangeError(`zop-engine: the place is an index of the text from 0 to ${text.length}, not ${describe(at)}`);
    }
    const offset = encoder.encode(text.slice(0, at)).length;
    return this.#call(text, (p, n) => {
      this.#m._zw_edit_help(p, n, kind, offset);
      return this.#json();
    }, 'the text');
  }

  /** The tag names that may stand at index at of the text, as the language server completes them. */
  completions(text, at) {
    const r = this.#help(text, 0, at);
    const [from, to] = unitIndexes(text, [r.name.begin, r.name.end]);
    return { from, to, items: r.items };
  }

  /** Where the tag that the reference at index at of the text names is declared, or null. */
  definition(text, at) {
    const r = this.#help(text, 1, at);
    if (r === null) return null;
    const [from, to] = unitIndexes(text, [r.begin, r.end]);
    return { from, to };
  }

  /** A symbol for each tag line of the text, in its order. */
  outline(text) {
    const symbols = this.#help(text, 2);
    const at = unitIndexes(text, symbols.flatMap((s) => [s.begin, s.end, s.nameBegin, s.nameEnd]));
    return symbols.map((s, i) => ({ name: s.name, detail: s.detail, kind: s.kind,
      from: at[4 * i], to: at[4 * i + 1], nameFrom: at[4 * i + 2], nameTo: at[4 * i + 3] }));
  }

  // The language server's change of kind (0 rename, 1 fixes) of text from index at to
  // index end; the edits' byte offsets made indexes again.
  #change(text, kind, at, end, name = '') {
    if (typeof text !== 'string') {
      throw new TypeError(`zop-engine: the text must be a string, not ${describe(text)}`);
    }
    for (const i of [at, end]) {
      if (!(Number.isInteger(i) && i >= 0 && i <= text.length)) {
        throw new RangeError(`zop-engine: the place is an index of the text from 0 to ${text.length}, not ${describe(i)}`);
      }
    }
    const [from, to] = [encoder.encode(text.slice(0, at)).length, encoder.encode(text.slice(0, end)).length];
    const r = this.#call(text, (p, n) => {
      const s = this.#cstring(String(name));
      try {
        this.#m._zw_edit_change(p, n, kind, from, to, s);
        return this.#json();
      } finally {
        this.#m._free(s);
      }
    }, 'the text');
    const edits = (kind === 0 ? [r] : r).flatMap((x) => x.edits ?? []);
    const units = unitIndexes(text, edits.flatMap((e) => [e.begin, e.end]));
    edits.forEach((e, i) => {
      e.from = units[2 * i];
      e.to = units[2 * i + 1];
      delete e.begin;
      delete e.end;
    });
    for (const x of kind === 0 ? [r] : r) x.edits?.sort((a, b) => a.from - b.from);
    return r;
  }

  /**
   * The edits that rename the tag at index at of the text to name, as the language
   * server renames it, or the reason it refuses ({ refusal }).
   */
  rename(text, at, name) {
    if (typeof name !== 'string') throw new TypeError(`zop-engine: the new name must be a string, not ${describe(name)}`);
    return this.#change(text, 0, at, at, name);
  }

  /** The language server's fixes of the problems that meet the text from index from to index to. */
  quickFixes(text, from, to = from) {
    return this.#change(text, 1, from, to);
  }

  /** The figures of zopdic stats. */
  stats(data, options = {}) {
    const code = this.#languageOf(options, "stats'");
    return this.#call(data, (p, n, utf8) => {
      if (this.#m._zw_stats(p, n, utf8) < 0) throw this.#notConverted();
      return this.#json();
    }, 'the dictionary', code);
  }

  /** zopdic convert: UTF-8 to Shift_JIS, or with toUtf8 back. */
  convert(data, { toUtf8 = false, language } = {}) {
    const code = this.#languageOf({ language }, "convert's");
    const bytes = typeof data === 'string' ? encoder.encode(data) : data;
    return this.#call(bytes, (p, n) => {
      const rc = this.#m._zw_convert(p, n, toUtf8 ? 1 : 0);
      const warnings = toldAsPassed(this.#json(), data, (m) => this.#translate(m));
      if (rc < 0) throw new ConvertError(warnings, (m) => this.#translate(m));
      const output = this.#bytes();
      return { output: toUtf8 ? decoder.decode(output) : output, warnings };
    }, 'the text', code);
  }

  /**
   * zopdic import: a Tracery or polygen grammar brought over as a dictionary in UTF-8,
   * with the notes of what did not come across exactly and check's problems of it.
   */
  importGrammar(data, { from, noRepeats = false, start = '', replace = '', encoding = '' } = {}) {
    const formats = { tracery: 1, polygen: 2 };
    if (from !== undefined && !(from in formats)) {
      throw new TypeError(`zop-engine: from is 'tracery' or 'polygen', not ${describe(from)}`);
    }
    const bytes = typeof data === 'string' ? encoder.encode(data) : data;
    return this.#call(bytes, (p, n) => {
      const strings = [start, replace, encoding].map((s) => this.#cstring(String(s)));
      try {
        const rc = this.#m._zw_import(p, n, from === undefined ? 0 : formats[from],
                                      noRepeats ? 1 : 0, ...strings);
        const r = this.#json();
        if (rc < 0) {
          const error = new Error(`zop-engine: ${r.error}`);
          error.notAGrammar = true;
          throw error;
        }
        return { dictionary: decoder.decode(this.#bytes()), notes: r.notes, problems: r.problems,
                 summary: r.summary };
      } finally {
        for (const s of strings) this.#m._free(s);
      }
    }, 'the grammar');
  }
}

// Small byte strings copied out of an instance share larger buffers, as Node's Buffer
// does: an ArrayBuffer of its own for each maxim costs several times the copy.
const POOL_SIZE = 8192;
let pool = new Uint8Array(0);
let pooled = 0;  // the bytes of the pool given out

function pooledCopy(heap, p, n) {
  if (n >= POOL_SIZE >>> 1) return heap.slice(p, p + n);
  if (pooled + n > pool.length) {
    pool = new Uint8Array(POOL_SIZE);
    pooled = 0;
  }
  pool.set(heap.subarray(p, p + n), pooled);
  const bytes = new Uint8Array(pool.buffer, pooled, n);
  pooled += (n + 7) & ~7;
  return bytes;
}

// The UTF-16 indexes of text at the UTF-8 byte offsets given, in one walk of the text.
function unitIndexes(text, offsets) {
  const order = offsets.map((o, i) => i).sort((a, b) => offsets[a] - offsets[b]);
  const out = new Array(offsets.length);
  let byte = 0;
  let unit = 0;
  for (const i of order) {
    while (byte < offsets[i] && unit < text.length) {
      const c = text.codePointAt(unit);
      byte += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
      unit += c >= 0x10000 ? 2 : 1;
    }
    out[i] = unit;
  }
  return out;
}

// A value as an error message names it.
function describe(value) {
  if (value === null) return 'null';
  if (value === undefined) return 'nothing';
  if (typeof value === 'string') return `'${value}'`;
  if (typeof value === 'number') return String(value);
  if (typeof value === 'object') {
    const name = value.constructor?.name ?? 'object';
    return `${/^[AEIOUaeiou]/.test(name) ? 'an' : 'a'} ${name}`;
  }
  return `${typeof value} ${String(value)}`;
}

// The most pages an instance's memory may grow to, from the option memory (in bytes).
function maximumPages(memory) {
  if (memory === undefined) return MAX_PAGES;
  const bounds = `from ${LEAST_MEMORY} (4 MiB) to ${MOST_MEMORY} (2 GiB less 64 KiB)`;
  if (typeof memory !== 'number' || Number.isNaN(memory)) {
    throw new TypeError(`zop-engine: the option memory is a number of bytes ${bounds}, not ${describe(memory)}`);
  }
  if (!(memory >= LEAST_MEMORY && memory <= MOST_MEMORY)) {
    throw new RangeError(`zop-engine: the option memory is a number of bytes ${bounds}, not ${memory}`);
  }
  return Math.floor(memory / PAGE);
}

/**
 * The createZop of an entry: readModule resolves to the bytes of zop-module.wasm, which
 * are compiled once for every instance.
 */
export function creator(readModule) {
  let compiled = null;
  function compiledModule() {
    if (!compiled) {
      compiled = readModule().then((bytes) => WebAssembly.compile(bytes));
      compiled.catch(() => { compiled = null; });
    }
    return compiled;
  }

  /**
   * Makes an instance of the engine with its own memory.
   * @param {{ memory?: number, language?: 'en' | 'ja' }} [options] memory: the most bytes
   *   the instance may use; language: that of the messages it gives (English by default)
   */
  return async function createZop(options = {}) {
    if (options !== null && options !== undefined && (typeof options !== 'object' || Array.isArray(options))) {
      throw new TypeError(`zop-engine: createZop takes an object of options ({ memory }), not ${describe(options)}`);
    }
    const maximum = maximumPages((options ?? {}).memory);
    const language = languageCode((options ?? {}).language, "createZop's");
    const module = await compiledModule();
    const memory = new WebAssembly.Memory({ initial: INITIAL_PAGES, maximum });
    const m = await createZopModule({
      wasmMemory: memory,
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module));
        return {};
      },
      writeBytes() {},
      quit(status, toThrow) { throw toThrow; },
      print() {},
      printErr() {},
    });
    return new Zop(m, memory, language);
  };
}
