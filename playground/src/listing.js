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
