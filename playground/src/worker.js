// The engine in a worker of its own, so that the page never waits for it. The worker
// answers one job at a time: { id, kind, data, options } runs kind (check, stats or
// sample) on its instance and posts { id, value } or { id, error } (error.ended: the
// instance ended in this job).
import { createZop } from "zop-engine";
import { keeper, ended } from "./instance.js";

const engine = keeper(createZop);

self.onmessage = async ({ data: job }) => {
  try {
    postMessage({ id: job.id, value: await engine((zop) => zop[job.kind](job.data, job.options)) });
  } catch (e) {
    postMessage({ id: job.id,
                  error: { message: String(e?.message ?? e), status: e?.status, problems: e?.problems,
                           ended: ended(e) } });
  }
};

// The instance is made before the first job asks for it.
engine(() => {}).catch(() => {});
