// What the page says in its notices about the author's work, in one place (to be
// translated with the rest of its words).
const mb = (n) => `${(n / (1024 * 1024)).toFixed(1)} MB`;
const thousands = (n) => n.toLocaleString("en-US");
const percent = (share) => `${Math.round(share * 100)}%`;

export const said = {
  unsaved: (what) => `The text has changes that no file holds: ${what.toLowerCase()} replaces it (Ctrl-Z brings it back). Save it first, or go on.`,
  opening: (name) => `opening ${name}…`,
  binary: (name, why) => `${name} is not a dictionary: ${why}. Opened, it shows as characters of no meaning, and the page slows. Open it anyway?`,
  controlBytes: (share) => `${percent(share)} of its bytes are control characters, which no text holds so many of`,
  unreadBytes: (share) => `${percent(share)} of its bytes are characters neither in Shift_JIS nor in UTF-8`,
  large: (name, bytes) => `${name} is ${mb(bytes)}: in a text this large typing may be slow. Open it anyway?`,
  typesSlowly: (name, bytes) => `${name} is ${mb(bytes)}: typing in a text this large may be slow.`,
  tooLargeToKeep: (units) => `This text (${mb(units * 2)} as the browser holds it) is too large to keep in the browser: a reload brings back the sample. Save it to a file to keep it.`,
  notKept: (why) => `The browser does not keep this text (${why}): a reload brings back the sample. Save it to a file to keep it.`,
  linkOverKept: (label) => `This link's dictionary is shown in place of the text kept in this browser (${label}), which has changes that no file holds.`,
  unlisted: (hidden, p) => `${thousands(hidden)} more ${p.severity}${hidden === 1 ? "" : "s"} of the kind ${p.code}, from here on, are not listed`,
  showMore: (shown) => `show ${thousands(shown + 200)} of each kind`,
  tooLargeMaxim: (size, shown, largest) => `${thousands(size)} characters, the first ${thousands(shown)} shown: the page keeps no maxim of more than ${thousands(largest)} characters whole`,
  sampleNotWhole: (largest) => `a maxim of this sample has more than ${thousands(largest)} characters, which the page does not keep whole`,
  cutMaxim: (size, shown) => `${thousands(size)} characters, the first ${thousands(shown)} shown`,
  compared: (changed, all) => (changed === 0 ? `the same ${all === 1 ? "maxim" : `${all} maxims`} as the pinned sample`
    : `${thousands(changed)} of ${thousands(all)} maxims differ from the pinned sample (marked, with what they were)`),
  pinnedOtherwise: (p) => `pinned with seed ${p.seed}, count ${p.count}${p.start ? `, start ${p.start}` : ""}: set these to compare with it`,
  usedWord: (n, made) => `this word came ${thousands(n)} time${n === 1 ? "" : "s"} into the ${thousands(made)} maxims of the sample`,
  unusedWord: (made) => `no maxim of the ${thousands(made)} of the sample used this word`,
  usedTag: (n, used, words, made) => `this tag's words came ${thousands(n)} time${n === 1 ? "" : "s"} into the ${thousands(made)} maxims of the sample; ${thousands(used)} of its ${thousands(words)} word${words === 1 ? " was" : "s were"} used`,
  usageSummary: (unused, made) => (unused === 0 ? `the ${thousands(made)} maxims of the sample used every word`
    : `${thousands(unused)} word${unused === 1 ? "" : "s"} that none of the ${thousands(made)} maxims of the sample used:`),
  usageNone: "no usage: the sample made no maxims",
  moreUnused: (n) => `and ${thousands(n)} more`,
  moreTags: (n) => `and ${thousands(n)} more tag${n === 1 ? "" : "s"}`,
  renameAsk: "The tag's new name:",
  renameRefused: (why) => `Not renamed: ${why}`,
  fixes: "Fixes of the problems here:",
  noFixes: "No fixes for what is here.",
  copied: "copied",
  notCopied: "the browser did not let the page copy",
  sharing: "making the link…",
  longLink: (length, most) => `The link is ${thousands(length)} characters long: browsers and chat tools cut links past ${thousands(most)} characters, and the dictionary would not arrive whole. Send the dictionary as a file instead.`,
};
