// A worker of the engine and the jobs sent to it, newest first: one job runs, and of the
// jobs that wait only the newest is kept (the others settle as dropped). A job that runs
// past its time limit is taken for runaway: the worker is terminated and replaced.
export class Lane {
  #url;
  #limit;
  #worker = null;
  #running = null;  // { id, job, since, resolve, reject, timer }
  #waiting = null;
  #ids = 0;

  // url: the worker's script; limit: the longest a job may run, in ms.
  constructor(url, limit) {
    this.#url = url;
    this.#limit = limit;
    this.#start();
  }

  #start() {
    this.#worker = new Worker(this.#url, { type: "module" });
    this.#worker.onmessage = ({ data }) => this.#settle(data);
    this.#worker.onerror = (e) => {
      e.preventDefault();
      this.#replace(`the engine's worker failed: ${e.message || "it could not start"}`);
    };
  }

  // Terminates the worker and starts another; the job it ran fails with reason.
  #replace(reason, extra = {}) {
    this.#worker.terminate();
    this.#start();
    const r = this.#running;
    this.#running = null;
    if (r) {
      clearTimeout(r.timer);
      r.reject(Object.assign(new Error(reason), extra));
    }
    this.#next();
  }

  #settle(answer) {
    const r = this.#running;
    if (!r || r.id !== answer.id) return;
    clearTimeout(r.timer);
    this.#running = null;
    if (answer.error) r.reject(Object.assign(new Error(answer.error.message), answer.error));
    else r.resolve(answer.value);
    this.#next();
  }

  #next() {
    if (this.#running || !this.#waiting) return;
    const w = this.#waiting;
    this.#waiting = null;
    const id = ++this.#ids;
    this.#running = { ...w, id, since: performance.now(),
                      timer: setTimeout(() => this.#replace(`it ran for more than ${this.#limit / 1000} s and was stopped`, { runaway: true }), this.#limit) };
    this.#worker.postMessage({ id, kind: w.job.kind, data: w.job.data, options: w.job.options });
  }

  // Runs job ({ kind, data, options, generation }); resolves to its value, rejects with
  // its error, or resolves to Lane.dropped when a newer job took its place before it ran.
  // A job of an older generation that has run longer than patience ms gives way to this
  // one: its worker is replaced.
  run(job, patience = Infinity) {
    return new Promise((resolve, reject) => {
      if (this.#waiting) this.#waiting.resolve(Lane.dropped);
      this.#waiting = { job, resolve, reject };
      const r = this.#running;
      if (r && r.job.generation < job.generation && performance.now() - r.since > patience) {
        const old = r;
        this.#running = null;
        clearTimeout(old.timer);
        this.#worker.terminate();
        this.#start();
        old.resolve(Lane.dropped);
      }
      this.#next();
    });
  }

  static dropped = Symbol("dropped");
}
