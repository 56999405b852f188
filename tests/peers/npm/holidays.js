// Answers the holiday queries of compare.py with npm's date-holidays, all in one run.
//
//   node holidays.js NODE_MODULES < queries.json > answers.json
//
// queries.json is an array of { "calendar": "GB.ENG", "types": ["public", "bank"],
// "from": 1995, "to": 2060 }; the answer is an array, in the same order, of
// { "years": { "1995": ["1995-01-02", ...], ... } } or { "error": "..." }.
// A holiday counts as a day off only when it takes the whole day (one that starts
// at 14:00 leaves the day a working day); one that spans several days gives each.
'use strict';
const path = require('path');

const modules = process.argv[2];
if (!modules) {
  process.stderr.write('usage: node holidays.js NODE_MODULES < queries.json\n');
  process.exit(2);
}
const Holidays = require(path.join(path.resolve(modules), 'date-holidays'));

function pad(n) {
  return String(n).padStart(2, '0');
}

function addDays(text, days) {
  const d = new Date(Date.UTC(+text.slice(0, 4), +text.slice(5, 7) - 1, +text.slice(8, 10) + days));
  return `${d.getUTCFullYear()}-${pad(d.getUTCMonth() + 1)}-${pad(d.getUTCDate())}`;
}

// The calendar "CC[.STATE[.REGION]]", checked against the peer's own lists (its
// init() accepts any name and then knows no holidays).
function open(calendar) {
  const [country, state, region] = calendar.split('.');
  const hd = new Holidays();
  if (!(country in hd.getCountries())) return `no country ${country}`;
  if (state && !(state in (hd.getStates(country) || {}))) return `no state ${state} in ${country}`;
  if (region && !(region in (hd.getRegions(country, state) || {}))) {
    return `no region ${region} in ${country}.${state}`;
  }
  hd.init(country, state, region);
  return hd;
}

function answer(query) {
  const hd = open(query.calendar);
  if (typeof hd === 'string') return { error: hd };
  const types = new Set(query.types);
  const years = {};
  for (let year = query.from; year <= query.to; year++) {
    const days = new Set();
    for (const h of hd.getHolidays(year)) {
      if (!types.has(h.type) || !h.date.endsWith(' 00:00:00')) continue;
      const span = Math.max(1, Math.round((h.end - h.start) / 86400000));
      for (let i = 0; i < span; i++) days.add(addDays(h.date, i));
    }
    years[year] = [...days].sort();
  }
  return { years };
}

let input = '';
process.stdin.setEncoding('utf8');
process.stdin.on('data', (chunk) => { input += chunk; });
process.stdin.on('end', () => {
  process.stdout.write(JSON.stringify(JSON.parse(input).map(answer)));
});
