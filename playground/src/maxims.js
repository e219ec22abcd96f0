// Maxims as the page shows them: one longer than a screen is cut, with its whole size and
// its whole text kept in a Blob (which a worker hands the page without a copy), for the
// author to copy or save; one larger than the page keeps is cut and not kept whole, as a
// sample's time is bounded by the page's lanes.

// Characters of a maxim shown before it is cut.
export const shownCharacters = 2000;
// Characters of the largest maxim kept whole: past them a maxim's whole text goes no
// further than the worker (a dictionary of a runaway maxim would otherwise fill the page's
// memory with each sample).
export const largestMaxim = 32 * 1024 * 1024;

// The characters of text (code points, as the author counts them).
export function characters(text) {
  let n = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c < 0xd800 || c > 0xdbff || i + 1 === text.length) n += 1;
  }
  return n;
}

// The first shown characters of text, never half a surrogate pair.
function cut(text, shown) {
  let end = 0;
  for (let n = 0; n < shown && end < text.length; n++) {
    const c = text.charCodeAt(end);
    end += c >= 0xd800 && c <= 0xdbff && end + 1 < text.length ? 2 : 1;
  }
  return text.slice(0, end);
}

// A sample's runs, each maxim of more than shown characters cut to them: the run keeps
// `size` (its characters) and `whole` (a Blob of the maxim, UTF-8) beside the cut `maxim`;
// of a maxim of more than largest characters, `tooLarge` in place of `whole`.
export function cutRuns(sample, shown = shownCharacters, largest = largestMaxim) {
  for (const run of sample.runs) {
    if (run.maxim === null || run.maxim.length <= shown) continue;
    const size = characters(run.maxim);
    if (size <= shown) continue;
    if (size > largest) run.tooLarge = true;
    else run.whole = new Blob([run.maxim], { type: "text/plain;charset=utf-8" });
    run.size = size;
    run.maxim = cut(run.maxim, shown);
  }
  return sample;
}
