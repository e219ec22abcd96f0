// Problems as an editor lists them, for those that the module gives whole (the places of
// an open): at most shown of each code and severity, and for each with more, how many
// are left out and the first of them, as the module's checkListed gives check's.
export function listed(problems, shown) {
  const unlisted = new Map();
  const seen = new Map();
  const out = { problems: [], unlisted: [] };
  for (const p of problems) {
    const kind = `${p.code}:${p.severity}`;
    const n = (seen.get(kind) ?? 0) + 1;
    seen.set(kind, n);
    if (n <= shown) {
      out.problems.push(p);
    } else if (n === shown + 1) {
      const u = { hidden: 1, problem: p };
      unlisted.set(kind, u);
      out.unlisted.push(u);
    } else {
      unlisted.get(kind).hidden += 1;
    }
  }
  return out;
}

// The places that open found in a file's bytes beside the check's problems of the same
// bytes, with one entry for a place that both name (a lead byte without its second byte,
// a byte that is no character): the check's judgement, of what the library makes of the
// bytes, at the place open found, which names the column where the check may name only
// the line. Gives { opened, problems }: the places left of opened, and checked so placed.
export function withOpened(opened, checked) {
  const byLine = new Map();
  opened.forEach((q, i) => {
    const key = `${q.code}:${q.line}`;
    if (!byLine.has(key)) byLine.set(key, []);
    byLine.get(key).push(i);
  });
  const taken = new Set();
  const problems = checked.map((p) => {
    const at = byLine.get(`${p.code}:${p.line}`)
      ?.find((i) => !taken.has(i) && (!p.column || opened[i].column === p.column));
    if (at === undefined) return p;
    taken.add(at);
    const q = opened[at];
    return p.column ? p : { ...p, column: q.column, offset: q.offset, length: q.length, range: q.range };
  });
  return { opened: opened.filter((_, i) => !taken.has(i)), problems };
}
