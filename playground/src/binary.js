// Whether a file's bytes are text at all, judged before the editor opens them: a text of
// either encoding that the page reads has few control characters, and one of the two
// encodings reads nearly all of its bytes as characters. The check's own judgement
// (binary-data) sees a file of many zero bytes; this one sees random bytes too, which hold
// few zeros but are text in neither encoding.
import { said } from "./words.js";

// The most of a text's bytes that may be control characters (other than tab, line ends,
// form feed and escape) ...
export const mostControl = 0.01;
// ... and the most that the better of the two encodings may fail to read.
export const mostUnread = 0.05;

const control = new Uint8Array(256);
for (let b = 0; b < 0x20; b++) control[b] = 1;
for (const b of [0x09, 0x0a, 0x0c, 0x0d, 0x1b]) control[b] = 0;
control[0x7f] = 1;

// The characters of bytes that decoder cannot read (each a U+FFFD).
function unread(decoder, bytes) {
  const text = decoder.decode(bytes);
  let n = 0;
  for (let at = text.indexOf("\uFFFD"); at >= 0; at = text.indexOf("\uFFFD", at + 1)) n += 1;
  return n;
}

// null where bytes may be text, else { code: "not-text", message } saying why not.
export function notText(bytes) {
  if (bytes.length === 0) return null;
  let controls = 0;
  for (let i = 0; i < bytes.length; i++) controls += control[bytes[i]];
  if (controls / bytes.length > mostControl) return { code: "not-text", message: said.controlBytes(controls / bytes.length) };
  const least = Math.min(unread(new TextDecoder("utf-8"), bytes), unread(new TextDecoder("shift_jis"), bytes));
  if (least / bytes.length > mostUnread) return { code: "not-text", message: said.unreadBytes(least / bytes.length) };
  return null;
}
