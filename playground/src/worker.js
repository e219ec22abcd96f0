// The engine in a worker of its own, so that the page never waits for it. The worker
// answers one job at a time: { id, kind, data, options } runs kind on its instance and
// posts { id, value } or { id, error } (error.ended: the instance ended in this job).
// Besides the engine's own calls, the jobs of a file's bytes and of a link: whatever is
// opened, shared or followed costs the page's thread nothing but the answer.
import { createZop } from "zop-engine";
import { keeper, ended } from "./instance.js";
import { encodeState, decodeState } from "./share.js";
import { cutRuns } from "./maxims.js";
import { listed } from "./listing.js";
import { usageByLine } from "./usage.js";
import { notText } from "./binary.js";

const engine = keeper(createZop);

const jobs = {
  // A file as the editor opens it, and whether it is no text at all: the check's judgement
  // (binary-data: its one problem then), or else the share of its bytes that no text holds.
  // Of its places, 200 of a kind come to the page (places: how many there are).
  open: (zop, bytes) => {
    const opened = zop.open(bytes);
    const binary = zop.check(bytes).find((p) => p.code === "binary-data") ?? notText(bytes);
    const { problems, unlisted } = listed(opened.problems, 200);
    return { ...opened, problems, unlisted, places: opened.problems.length, binary };
  },
  // A sample, its long maxims cut (each whole in a Blob, which costs the page no copy).
  sample: (zop, data, options) => cutRuns(zop.sample(data, options)),
  // How often the sample's maxims used each word and tag, as arrays by line.
  usage: (zop, data, options) => usageByLine(zop.usage(data, options)),
  share: (zop, state) => encodeState(state),
  // The state a link holds, with the line end its text has (as open judges it).
  follow: async (zop, hash) => {
    const state = await decodeState(hash);
    if (!state) return null;
    return { ...state, lineEnd: zop.open(new TextEncoder().encode(state.dic)).lineEnd };
  },
  // The language server's help at an index of the text (options).
  completions: (zop, text, at) => zop.completions(text, at),
  definition: (zop, text, at) => zop.definition(text, at),
  outline: (zop, text) => zop.outline(text),
  rename: (zop, text, { at, name }) => zop.rename(text, at, name),
  quickFixes: (zop, text, { from, to }) => zop.quickFixes(text, from, to),
  // The Shift_JIS bytes of the text, or what blocks them.
  convert: (zop, text) => zop.convert(text).output,
};

self.onmessage = async ({ data: job }) => {
  try {
    const run = jobs[job.kind] ?? ((zop, data, options) => zop[job.kind](data, options));
    postMessage({ id: job.id, value: await engine((zop) => run(zop, job.data, job.options)) });
  } catch (e) {
    // Of what does not convert, the first places come to the page, with how many there are.
    postMessage({ id: job.id,
                  error: { message: String(e?.message ?? e), status: e?.status, problems: e?.problems?.slice(0, 200),
                           problemCount: e?.problems?.length, ended: ended(e) } });
  }
};

// The instance is made before the first job asks for it.
engine(() => {}).catch(() => {});
