// The author's work kept in the browser (IndexedDB, on this device only): one record of
// the text and its file's name, encoding and line end, written again at each pause, and
// read back when the page is opened again.
const database = "zop-playground";
const store = "work";
const key = "current";

// Texts longer than this (in UTF-16 units) are not kept: a browser gives a page's
// storage a share of the disk, and writing the whole text at every pause costs the page
// more than typing does.
export const keptAtMost = 16 * 1024 * 1024;

function openDatabase() {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(database, 1);
    request.onupgradeneeded = () => request.result.createObjectStore(store);
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

let opened = null;
function db() {
  if (!opened) {
    opened = openDatabase();
    opened.catch(() => { opened = null; });
  }
  return opened;
}

function request(mode, act) {
  return db().then((d) => new Promise((resolve, reject) => {
    const tr = d.transaction(store, mode);
    const r = act(tr.objectStore(store));
    tr.oncomplete = () => resolve(r.result);
    tr.onerror = () => reject(tr.error);
    tr.onabort = () => reject(tr.error ?? new Error("the browser refused to keep the text"));
  }));
}

// Keeps record; rejects where the browser refuses (no room, storage turned off).
export const keep = (record) => request("readwrite", (s) => s.put(record, key));

// The record kept, or null (also where the browser keeps nothing for the page).
export const kept = () => request("readonly", (s) => s.get(key)).then((r) => r ?? null, () => null);

// Forgets the record kept.
export const forget = () => request("readwrite", (s) => s.delete(key)).catch(() => {});
