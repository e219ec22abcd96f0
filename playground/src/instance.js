// One instance of the engine, made when first asked for and made again after it ended:
// an instance ends where the library would end its process, and whichever call meets
// an ended instance runs on a new one.
// Whether the error is the end of an instance.
export const ended = (e) => Boolean(e) && (e.status !== undefined || /instance (has ended|failed)/.test(e.message));

// create: makes an instance (a promise). Returns use(call), which runs call(instance)
// and gives what it gives.
export function keeper(create) {
  let current = null;
  return async function use(call) {
    for (let attempt = 0; ; attempt += 1) {
      if (!current) {
        current = create();
        current.catch(() => { current = null; });
      }
      const zop = await current;
      try {
        return call(zop);
      } catch (e) {
        if (!ended(e)) throw e;
        current = null;
        // Ended before this call: the call runs again, on the new instance.
        if (attempt === 0 && e.status === undefined && /has ended/.test(e.message)) continue;
        throw e;
      }
    }
  };
}
