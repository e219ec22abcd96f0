// Types of zop-engine: the zop maxim engine and its dictionary workbench in WebAssembly.

/**
 * A dictionary: the bytes of the file (Shift_JIS, as the library reads it), or a string
 * of UTF-8 text, converted to Shift_JIS as `zopdic convert` converts it.
 */
export type Data = Uint8Array | string;

/** A replacement in a text: indexes of the string (UTF-16 code units). */
export interface TextEdit {
  from: number;
  to: number;
  text: string;
}

/** A place in a text: 0-based line and UTF-16 code unit, as a JS string indexes it. */
export interface Position {
  line: number;
  character: number;
}

/**
 * A problem of `zopdic check` or `zopdic convert`: the object of `zopdic check --json`
 * (less its former key `text`), with its range in the text.
 */
export interface Problem {
  /** 1-based line, as zopdic prints it. */
  line: number;
  /**
   * 1-based column in characters of the data's own encoding (Shift_JIS bytes, or the
   * UTF-8 text), where the problem is about a part of its line.
   */
  column?: number;
  /** The first byte of what the problem is about, in the data (given with `column`). */
  offset?: number;
  /** Its bytes in the data. */
  length?: number;
  /**
   * What kind of problem it is, whatever its message says: lower-case words joined by
   * '-' (`undeclared-tag`, `unreached-tag`, ...), as the language server gives it as a
   * diagnostic's code; a kind keeps its code when its message is reworded.
   */
  code: string;
  /** The place in the text, where it is known. */
  range?: { start: Position; end: Position };
  severity: 'error' | 'warning';
  message: string;
}

/** Thrown by load, sample, stats and convert where UTF-8 text does not convert. */
export class ConvertError extends Error {
  /** What `zopdic convert` reports of the text. */
  problems: Problem[];
}

/** One line of `zopdic sample --trace`, as its parts. */
export interface TraceEvent {
  /**
   * load: the load's section (the first run's trace begins with it; `count` events of
   * the load follow); prepare: a fixed tag prepared from its word; pass: a pass begins
   * (of the preparation of `tag`, or of the maxim); word: a reference `$tag` replaced;
   * kept: a reference to a fixed tag carried over; message: a message of the library;
   * made: the maxim; limit: no maxim, past the pass limit.
   */
  kind: 'load' | 'prepare' | 'kept' | 'pass' | 'word' | 'message' | 'made' | 'limit';
  /** The tag prepared, referred to, kept, or whose preparation a pass belongs to. */
  tag?: string;
  /** The text given (a word, or a prepared text), cut with "..." when it is long. */
  word?: string;
  /** The line of the word in the dictionary. */
  line?: number;
  /** A word event that gave the fixed tag's prepared text (from the word at `line`). */
  prepared?: boolean;
  /**
   * For prepare and word events of a maxim: the ranges `[begin, end)` of the maxim
   * string (UTF-16 indexes) that this word's own text became, in order. A prepared
   * text's characters belong to its preparation's events, so a word event with
   * `prepared` has none. Left out where the places could not be told.
   */
  out?: Array<[number, number]>;
  pass?: number;
  /** A message, or the maxim made, cut with "..." when it is long. */
  text?: string;
  /** Times the event came in a row within its pass (when more than once); for load, the events of the load. */
  count?: number;
}

export interface SampleRun {
  /** The maxim, or null where it ran past the pass limit. */
  maxim: string | null;
  /** With `trace`, how the maxim came about. */
  trace?: TraceEvent[];
}

export interface SampleOptions {
  /** How many maxims to make (default 10). */
  count?: number;
  /** Loads as if at 00:00:00.000 UTC, then sets this seed (0 to 4294967295). */
  seed?: number;
  /** Expand $start in place of $Main. */
  start?: string;
  trace?: boolean;
  /** The language of the problems' messages; the instance's by default. */
  language?: Language;
}

/**
 * The language of the messages that a call gives (a problem's `message`, a
 * ConvertError's message): English, or Japanese. Codes, keys and every other field are
 * the same in both.
 */
export type Language = 'en' | 'ja';

/** The option of each call that gives messages: its language, the instance's by default. */
export interface LanguageOption {
  language?: Language;
}

/** How often the maxims of a sample used the dictionary's words: `zopdic sample --usage`. */
export interface Usage {
  /** The library's load result; the counts are empty unless it is 0. */
  result: number;
  /** The maxims asked for. */
  maxims: number;
  /** The maxims made, whose words were counted (not those past the pass limit). */
  made: number;
  /**
   * Each word line that a maxim used, by the line its word begins on (1-based), with the
   * times its word came into the maxims; a fixed tag's words as often as its text was
   * given. A word line not listed was used by no maxim.
   */
  words: { line: number; count: number }[];
  /** Each tag line that the library reads: how often its words came, and how many of them did. */
  tags: { tag: string; line: number; count: number; used: number; words: number }[];
  /** The line of each word that no maxim used (a word of a tag never reached among them), in file order. */
  unused: number[];
  messages: string[];
}

/** The figures of `zopdic stats`, by the keys of `zopdic stats --json`. */
export interface Stats {
  /** The library's load result for the dictionary. */
  loadResult: number;
  tags: number;
  plain: number;
  fixed: number;
  repeatable: number;
  namesDeclaredAgain: number;
  invalidTagLines: number;
  words: number;
  references: number;
  differentNames: number;
  toUndeclaredTags: number;
  /** A number of tags, or zopdic's text for a cycle or no Main. */
  deepestChainFromMain: number | string;
  /** A number of tags, or "none" without Main. */
  tagsReachedFromMain: number | string;
  tagsInUse?: number;
  /** A number of passes, or zopdic's text where it is unbounded or there is no Main. */
  passesAMaximNeeds: number | string;
  /** zopdic's estimate, as text. */
  differentMaxims: string;
}

export interface Zop {
  /** The messages of the last call (the library's, decoded from Shift_JIS). */
  readonly messages: string[];
  /** A file as an editor opens it. */
  open(bytes: Uint8Array, options?: LanguageOption): {
    text: string;
    encoding: 'shift_jis' | 'utf-8';
    /**
     * false when saving the text with `lineEnd` at every line, as an editor saves it, would
     * not give the same bytes back: a byte that is no character, a character that encodes
     * back otherwise, a CR alone (which an editor takes for a line end), or CR LF and LF
     * line ends in one file.
     */
    exact: boolean;
    /** The line end that an editor writes throughout: CR LF where the file has at least as many as LF alone. */
    lineEnd: '\r\n' | '\n';
    /** Each place that saving changes, and each character whose second byte the library reads apart. */
    problems: Problem[];
  };
  /**
   * The library's load result and its messages: 0 loaded; 2 the data does not begin with
   * the header `#ZopDic 1.00`, which the library reports without a message (so `load('')`
   * gives 2 and no messages: the module adds none of its own); 3 when the dictionary's
   * records do not fit in what is left of the instance's memory (the dictionary loaded
   * before is gone); 4 a tag line has no name or an invalid name.
   * @throws TypeError when data is neither a Uint8Array nor a string.
   * @throws RangeError when the data itself does not fit in the instance's memory; the
   *   library is not called, and the dictionary loaded before stays.
   */
  load(data: Data, options?: LanguageOption): { result: 0 | 2 | 3 | 4; messages: string[] };
  /**
   * The next maxim, decoded from Shift_JIS, or null. It keeps the dictionary's line
   * break at its end, where the dictionary has one.
   */
  make(): string | null;
  /**
   * The next maxim as the library's bytes, or null. Small results share an ArrayBuffer
   * with others, as Node's Buffer does: copy them (`bytes.slice()`) before handing their
   * `buffer` on as a whole (transferring it, for one).
   */
  makeBytes(): Uint8Array | null;
  /** What `zopdic sample` does; `result` is the load result. */
  sample(data: Data, options?: SampleOptions): { result: number; runs: SampleRun[]; messages: string[] };
  /**
   * How often `count` maxims (default 1000) used each word line and each tag, as `zopdic
   * sample --usage` counts them, with the seed and start tag of `sample`.
   * @throws RangeError where start names no tag.
   */
  usage(data: Data, options?: { count?: number; seed?: number; start?: string; language?: Language }): Usage;
  /** The problems of `zopdic check`; `name` stands for the file in their texts. */
  check(data: Data, options?: { name?: string; language?: Language }): Problem[];
  stats(data: Data, options?: LanguageOption): Stats;
  /**
   * The language server's editing help, on UTF-8 text and its places as indexes of the
   * string (UTF-16 code units). completions: the tag names that may stand at index `at`,
   * and the name they replace (`from` to `to`; no items where `at` is in no reference's
   * name); definition: the name of the tag line that the reference at `at` names, or null;
   * outline: a symbol for each tag line, its lines and its name. Their details are in the
   * instance's language, as are the rename's refusals and the fixes' titles.
   * @throws TypeError when text is not a string; RangeError when `at` is not an index of it.
   */
  completions(text: string, at: number): { from: number; to: number; items: { name: string; detail: string }[] };
  definition(text: string, at: number): { from: number; to: number } | null;
  /**
   * The edits (`from` to `to` replaced by `text`, in the text's order) that rename the tag
   * at index `at` to `name`, or why the language server refuses (a name that is taken or
   * no name, or a rename that would change a maxim).
   */
  rename(text: string, at: number, name: string): { edits: TextEdit[] } | { refusal: string };
  /** The language server's fixes of the problems that meet the text from index `from` to `to`. */
  quickFixes(text: string, from: number, to?: number): { title: string; preferred: boolean; edits: TextEdit[] }[];
  outline(text: string): {
    name: string; detail: string; kind: '*' | '+' | '-';
    from: number; to: number; nameFrom: number; nameTo: number;
  }[];
  /**
   * check's problems as an editor lists them (the language server's list, the
   * playground's): at most `shown` (200 unless given; `Infinity` for all) of each kind and
   * severity, and for each kind with more, how many are left out and the first of them.
   * @throws RangeError when shown is not a number from 1 up.
   */
  checkListed(data: Data, options?: { name?: string; shown?: number; language?: Language }): {
    problems: Problem[];
    unlisted: { hidden: number; problem: Problem }[];
  };
  /** `zopdic convert`: UTF-8 to Shift_JIS bytes, or with `toUtf8` Shift_JIS to a string. */
  convert(data: Data, options?: { toUtf8?: false; language?: Language }): { output: Uint8Array; warnings: Problem[] };
  convert(data: Data, options: { toUtf8: true; language?: Language }): { output: string; warnings: Problem[] };
  /**
   * `zopdic import`: a Tracery or polygen grammar as a dictionary in UTF-8 (for
   * `--from-utf8` calls, or `convert`). Throws an Error with `notAGrammar` true, and the
   * reason as its message, where the data are no grammar of either kind.
   */
  importGrammar(data: Data, options?: ImportOptions): ImportResult;
}

/** The options of `importGrammar`, as those of `zopdic import`. */
export interface ImportOptions {
  /** The grammar's format; by default told from the content. */
  from?: 'tracery' | 'polygen';
  /** Plain tags (`*`) instead of repeatable ones (`-`). */
  noRepeats?: boolean;
  /** The symbol that becomes Main (Tracery: origin, polygen: S). */
  start?: string;
  /** Written for each character that Shift_JIS cannot hold. */
  replace?: string;
  /** The encoding of a polygen file that is not UTF-8 (Latin-1 by default). */
  encoding?: string;
}

/** What `importGrammar` gives. */
export interface ImportResult {
  /** The dictionary, "#ZopDic 1.00" first. */
  dictionary: string;
  /**
   * What did not come across exactly, placed in the grammar: codes `import-dropped`,
   * `import-approximated`, `import-renamed`.
   */
  notes: Problem[];
  /** check's problems of the dictionary, placed in it. */
  problems: Problem[];
  summary: {
    format: 'tracery' | 'polygen';
    symbols: number; tags: number; rules: number; words: number; references: number;
    dropped: number; approximated: number; renamed: number;
    /** check's errors and warnings of the dictionary. */
    errors: number; warnings: number;
    /** Nothing was dropped or approximated. */
    exact: boolean;
  };
}

/**
 * An instance of the engine with its own memory. Where the library would end the
 * process (text memory exhausted, a fixed tag that cannot be prepared), the call throws
 * an Error with the library's message and `status` 1, and the instance refuses every
 * later call; make a new one. Every call that takes data throws a TypeError when it is
 * neither a Uint8Array nor a string.
 *
 * Rejects with a TypeError when options is not an object (`createZop('x')`, say) or
 * `memory` is not a number, and with a RangeError when it is below 4 MiB or above 2 GiB
 * less 64 KiB.
 */
export function createZop(options?: {
  /**
   * The most bytes of memory the instance may use, from 4194304 (4 MiB) to 2147418112
   * (2 GiB less 64 KiB, the default), counted in whole pages of 64 KiB.
   */
  memory?: number;
  /**
   * The language of the messages of the instance's calls ('en' by default); a call's own
   * `language` option overrides it. Any other value rejects with a RangeError.
   */
  language?: Language;
}): Promise<Zop>;

export default createZop;
