// index.js -- zop-engine: the zop maxim engine and its dictionary workbench, compiled to
// WebAssembly, for Node and the browser.
//
// Each instance has its own memory and so its own dictionary. This side gives the module
// its bytes and its memory, reads its standard error as bytes (the library's messages
// are Shift_JIS), and ends only the instance where the library would end the process.
import createZopModule from './zop-module.mjs';

const wasmUrl = new URL('./zop-module.wasm', import.meta.url);
const PAGE = 65536;
const MAX_PAGES = 32767;  // what the module may grow to: 2 GiB less a page
const INITIAL_PAGES = 64;  // 4 MiB, as the module was built with

let compiled = null;  // the module compiled once for every instance

async function wasmBytes() {
  if (typeof process === 'object' && process.versions && process.versions.node) {
    const { readFile } = await import('node:fs/promises');
    return readFile(wasmUrl);
  }
  const response = await fetch(wasmUrl);
  if (!response.ok) throw new Error(`zop-engine: cannot fetch ${wasmUrl}: ${response.status}`);
  return response.arrayBuffer();
}

function compiledModule() {
  if (!compiled) {
    compiled = wasmBytes().then((bytes) => WebAssembly.compile(bytes));
    compiled.catch(() => { compiled = null; });
  }
  return compiled;
}

/** Thrown where UTF-8 text does not convert to Shift_JIS; `problems` are convert's. */
export class ConvertError extends Error {
  constructor(problems) {
    const first = problems.find((p) => p.severity === 'error') ?? problems[0];
    super(`the text does not convert to Shift_JIS: line ${first.line}` +
      `${first.column ? `, column ${first.column}` : ''}: ${first.message}` +
      (problems.length > 1 ? ` (and ${problems.length - 1} more)` : ''));
    this.name = 'ConvertError';
    this.problems = problems;
  }
}

const encoder = new TextEncoder();
const decoder = new TextDecoder('utf-8');

// The camelCase of a label of zopdic stats: "tags reached from Main" -> tagsReachedFromMain.
function camel(label) {
  return label.split(' ').map((w, i) => (i === 0 ? w : w[0].toUpperCase() + w.slice(1))).join('');
}

class Zop {
  #m;
  #memory;
  #err = [];
  #ended = null;  // the Error that ended the instance
  /** The messages of the last call. */
  messages = [];

  constructor(m, memory) {
    this.#m = m;
    this.#memory = memory;
    m.writeBytes = (fd, bytes) => { for (const b of bytes) this.#err.push(b); };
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
    if (!p) throw new RangeError(`zop-engine: the instance has no room for ${bytes.length} bytes`);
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
  #json() { return JSON.parse(decoder.decode(this.#read(this.#m._zw_json(), this.#m._zw_json_size()))); }

  // Shift_JIS as a UTF-8 terminal shows it, U+FFFD where it does not convert.
  #decode(bytes) {
    const p = this.#put(bytes);
    try {
      this.#m._zw_decode(p, bytes.length);
      return decoder.decode(this.#bytes());
    } finally {
      this.#m._free(p);
    }
  }

  // The messages written during the call, one per line, decoded.
  #takeMessages() {
    if (this.#err.length === 0) return [];
    const bytes = Uint8Array.from(this.#err);
    this.#err = [];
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

  // Runs fn on the module with the dictionary data in its memory (as bytes, and whether
  // they are UTF-8 text); collects the call's messages. Where the library ends the
  // process, the instance ends and the call throws.
  #call(data, fn) {
    if (this.#ended) {
      throw new Error(`zop-engine: this instance has ended (${this.#ended.message}); make a new one`);
    }
    this.#err = [];
    let p = 0, size = 0, utf8 = 0;
    try {
      if (data !== undefined) {
        let bytes = data;
        if (typeof data === 'string') {
          bytes = encoder.encode(data);
          utf8 = 1;
        } else if (!(data instanceof Uint8Array)) {
          throw new TypeError('zop-engine: data must be a Uint8Array or a string');
        }
        p = this.#put(bytes);
        size = bytes.length;
      }
      const result = fn(p, size, utf8);
      this.messages = this.#takeMessages();
      return result;
    } catch (e) {
      if (e && e.name === 'ExitStatus') {
        const messages = this.#takeMessages();
        this.messages = messages;
        const error = new Error(messages.join('\n') || `the library ended with status ${e.status}`);
        error.messages = messages;
        throw this.#end(error, e.status);
      }
      if (e instanceof WebAssembly.RuntimeError) {
        this.#takeMessages();
        throw this.#end(new Error(`zop-engine: the instance failed: ${e.message}`), null);
      }
      throw e;
    } finally {
      if (p && !this.#ended) this.#m._free(p);
    }
  }

  /** A file as an editor opens it. */
  open(bytes) {
    if (!(bytes instanceof Uint8Array)) throw new TypeError('zop-engine: open takes a Uint8Array');
    return this.#call(bytes, (p, n) => {
      this.#m._zw_open(p, n);
      const r = this.#json();
      return { text: decoder.decode(this.#bytes()), encoding: r.encoding, exact: r.exact,
        problems: r.problems };
    });
  }

  /** Loads a dictionary: the library's load result and its messages. */
  load(data) {
    const result = this.#call(data, (p, n, utf8) => {
      const r = this.#m._zw_load(p, n, utf8);
      if (r < 0) throw new ConvertError(this.#json());
      return r;
    });
    return { result, messages: this.messages };
  }

  /** The next maxim of the loaded dictionary, or null. */
  make() {
    const bytes = this.makeBytes();
    return bytes === null ? null : this.#decode(bytes);
  }

  /** The next maxim as the library's Shift_JIS bytes, or null. */
  makeBytes() {
    return this.#call(undefined, () => {
      const p = this.#m._zw_make();
      return p ? this.#read(p, this.#m._zw_make_size()) : null;
    });
  }

  /** What zopdic sample does. */
  sample(data, { count = 10, seed, start = '', trace = false } = {}) {
    if (!Number.isInteger(count) || count < 0) throw new RangeError('zop-engine: count must be an integer from 0 up');
    const hasSeed = seed !== undefined && seed !== null;
    if (hasSeed && !(Number.isInteger(seed) && seed >= 0 && seed <= 0xFFFFFFFF)) {
      throw new RangeError('zop-engine: the seed must be an integer from 0 to 4294967295');
    }
    if (!/^[A-Za-z0-9_]*$/.test(start)) {
      throw new RangeError(`zop-engine: a tag name holds only ASCII letters, digits and underscores, not '${start}'`);
    }
    const r = this.#call(data, (p, n, utf8) => {
      const s = this.#cstring(start);
      try {
        const rc = this.#m._zw_sample(p, n, utf8, count, hasSeed ? 1 : 0, hasSeed ? seed >>> 0 : 0,
          s, trace ? 1 : 0);
        if (rc === -1) throw new ConvertError(this.#json());
        if (rc === -2) throw new RangeError(`zop-engine: there is no tag ${start}`);
        return this.#json();
      } finally {
        this.#m._free(s);
      }
    });
    return { result: r.result, runs: r.runs, messages: this.messages };
  }

  /** zopdic check's problems. */
  check(data, { name = 'dictionary.dic' } = {}) {
    return this.#call(data, (p, n, utf8) => {
      const s = this.#cstring(name);
      try {
        this.#m._zw_check(p, n, utf8, s);
        return this.#json();
      } finally {
        this.#m._free(s);
      }
    });
  }

  /** The figures of zopdic stats. */
  stats(data) {
    return this.#call(data, (p, n, utf8) => {
      if (this.#m._zw_stats(p, n, utf8) < 0) throw new ConvertError(this.#json());
      const r = this.#json();
      const stats = { loadResult: r.loadResult };
      for (const line of r.lines) {
        stats[camel(line.label)] = line.number ?? line.value;
        for (const [label, number] of line.details) stats[camel(label)] = number;
      }
      return stats;
    });
  }

  /** zopdic convert: UTF-8 to Shift_JIS, or with toUtf8 back. */
  convert(data, { toUtf8 = false } = {}) {
    const bytes = typeof data === 'string' ? encoder.encode(data) : data;
    return this.#call(bytes, (p, n) => {
      const rc = this.#m._zw_convert(p, n, toUtf8 ? 1 : 0);
      const warnings = this.#json();
      if (rc < 0) throw new ConvertError(warnings);
      const output = this.#bytes();
      return { output: toUtf8 ? decoder.decode(output) : output, warnings };
    });
  }
}

/**
 * Makes an instance of the engine with its own memory.
 * @param {{ memory?: number }} [options] memory: the most bytes the instance may use
 */
export async function createZop(options = {}) {
  const module = await compiledModule();
  let maximum = MAX_PAGES;
  if (options.memory !== undefined) {
    maximum = Math.min(MAX_PAGES, Math.max(INITIAL_PAGES, Math.floor(options.memory / PAGE)));
  }
  const memory = new WebAssembly.Memory({ initial: INITIAL_PAGES, maximum });
  const pending = [];
  const m = await createZopModule({
    wasmMemory: memory,
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module));
      return {};
    },
    writeBytes(fd, bytes) { pending.push(...bytes); },
    quit(status, toThrow) { throw toThrow; },
    print() {},
    printErr() {},
  });
  return new Zop(m, memory);
}

export default createZop;
