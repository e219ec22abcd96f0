// A worker of the engine and the jobs sent to it, newest first: one job runs, and of the
// jobs that wait only the newest is kept (the others settle as dropped, as does a waiting
// job that is no longer current when its turn comes). A job that runs past its time
// limit is taken for runaway, and a job whose instance ended leaves a worker holding all
// the memory that instance took: in both cases the worker is terminated and another
// started.
export class Lane {
  #url;
  #limit;
  #current;
  #worker = null;
  #running = null;  // { id, job, since, resolve, reject, timer }
  #waiting = null;  // { job, resolve, reject }
  #ids = 0;

  // url: the worker's script; limit: the longest a job may run, in ms; current(g):
  // whether work for generation g is still wanted.
  constructor(url, limit, current) {
    this.#url = url;
    this.#limit = limit;
    this.#current = current;
    this.#start();
  }

  #start() {
    const worker = new Worker(this.#url, { type: "module" });
    worker.onmessage = ({ data }) => this.#settle(data);
    worker.onerror = (e) => {
      e.preventDefault();
      // A worker that cannot start is not started again until a job asks for it.
      this.#stop();
      this.#fail(new Error(`the engine's worker failed: ${e.message || "it could not start"}`));
    };
    this.#worker = worker;
  }

  #stop() {
    this.#worker?.terminate();
    this.#worker = null;
  }

  #fail(error) {
    const r = this.#running;
    this.#running = null;
    if (r) {
      clearTimeout(r.timer);
      r.reject(error);
    }
    this.#next();
  }

  #settle(answer) {
    const r = this.#running;
    if (!r || r.id !== answer.id) return;
    clearTimeout(r.timer);
    this.#running = null;
    if (answer.error) {
      if (answer.error.ended) this.#stop();
      r.reject(Object.assign(new Error(answer.error.message), answer.error));
    } else {
      r.resolve(answer.value);
    }
    this.#next();
  }

  #next() {
    if (this.#running || !this.#waiting) return;
    const w = this.#waiting;
    this.#waiting = null;
    if (!this.#current(w.job.generation)) {
      w.resolve(Lane.dropped);
      return;
    }
    if (!this.#worker) this.#start();
    const id = ++this.#ids;
    const timer = setTimeout(() => {
      this.#stop();
      this.#fail(Object.assign(new Error(`it ran for more than ${this.#limit / 1000} s`), { runaway: true }));
    }, this.#limit);
    this.#running = { ...w, id, since: performance.now(), timer };
    this.#worker.postMessage({ id, kind: w.job.kind, data: w.job.data, options: w.job.options });
  }

  // Runs job ({ kind, data, options, generation }); resolves to its value, rejects with
  // its error, or resolves to Lane.dropped when it is not run. A job that is no longer
  // current and has run longer than patience ms gives way to this one: its worker is
  // terminated.
  run(job, patience = Infinity) {
    return new Promise((resolve, reject) => {
      this.#waiting?.resolve(Lane.dropped);
      this.#waiting = { job, resolve, reject };
      const r = this.#running;
      if (r && !this.#current(r.job.generation) && performance.now() - r.since > patience) {
        this.#running = null;
        clearTimeout(r.timer);
        this.#stop();
        r.resolve(Lane.dropped);
      }
      this.#next();
    });
  }

  static dropped = Symbol("dropped");
}
