// tracery_run.js -- node tracery_run.js GRAMMAR.json [N]: loads a Tracery grammar and
// prints N (default 1) expansions of #origin#, one a line, with Tracery's English
// modifiers. Needs tracery-grammar from npm on NODE_PATH; bench/compare.sh installs it
// into a scratch directory.
'use strict';
const fs = require('fs');
const tracery = require('tracery-grammar');

const grammar = tracery.createGrammar(JSON.parse(fs.readFileSync(process.argv[2], 'utf8')));
grammar.addModifiers(tracery.baseEngModifiers);  // .capitalize, .s, .a, ... as bots use them
const n = process.argv.length > 3 ? parseInt(process.argv[3], 10) : 1;
const out = [];
for (let i = 0; i < n; ++i) out.push(grammar.flatten('#origin#'));
process.stdout.write(out.join('\n') + '\n');
