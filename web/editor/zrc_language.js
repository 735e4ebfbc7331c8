// The .zrc script's highlighting, read from the editors' TextMate grammar (written from the
// reader's key table): each rule of the grammar becomes a step of a CodeMirror stream
// parser, so that a key the reader learns is highlighted without a list kept here.
//
// The grammar's rules are line rules: a `match` (one token), or a `begin` whose captures
// are tokens and whose inner patterns run until `end` (a lookahead of ';' or the line's end).
import { StreamLanguage } from '@codemirror/language';

// A TextMate scope as one of the stream parser's token names (the most specific first).
const scopeTokens = [
  ['comment', 'comment'],
  ['invalid', 'invalid'],
  ['keyword.operator', 'operator'],
  ['keyword', 'keyword'],
  ['constant.numeric', 'number'],
  ['constant.language', 'atom'],
  ['string', 'string'],
  ['punctuation', 'punctuation'],
];

export function tokenOfScope(scope) {
  if (!scope) return null;
  for (const [prefix, token] of scopeTokens) if (scope === prefix || scope.startsWith(`${prefix}.`)) return token;
  return null;
}

// A grammar regular expression as a sticky JavaScript one; `anchored` when it starts with '^'
// (it holds only at the start of a line). The grammar's expressions are in the common
// subset of Oniguruma and JavaScript.
function compile(source) {
  const anchored = source.startsWith('^');
  return { regex: new RegExp(anchored ? source.slice(1) : source, 'yd'), anchored };
}

// The grammar's rules, resolved: { match | begin, end, token, captures, patterns }.
export function compileGrammar(grammar) {
  const rules = new Map();
  const resolve = (pattern) => {
    if (pattern.include) {
      const name = pattern.include.replace(/^#/, '');
      if (!rules.has(name)) {
        const rule = {};
        rules.set(name, rule);
        Object.assign(rule, build(grammar.repository[name]), { name });
      }
      return rules.get(name);
    }
    return build(pattern);
  };
  const build = (pattern) => {
    if (!pattern) throw new Error('the grammar includes a rule it does not hold');
    const rule = { token: tokenOfScope(pattern.name) };
    if (pattern.match) rule.match = compile(pattern.match);
    if (pattern.begin) {
      rule.begin = compile(pattern.begin);
      rule.end = compile(pattern.end);
      // An end that holds at the end of any line closes the rule with its line.
      rule.endsWithLine = new RegExp(pattern.end).test('');
      rule.captures = Object.entries(pattern.beginCaptures ?? {}).map(([group, c]) => [Number(group), tokenOfScope(c.name)]);
    }
    rule.patterns = (pattern.patterns ?? []).map(resolve);
    return rule;
  };
  return { patterns: grammar.patterns.map(resolve) };
}

// Runs `rule`'s expression at the stream's position; the match or null.
function exec(stream, { regex, anchored }) {
  if (anchored && !stream.sol()) return null;
  regex.lastIndex = stream.pos;
  return regex.exec(stream.string);
}

// The tokens of a begin match: its captures in order, the text between them unstyled.
function captureTokens(match, rule) {
  const spans = [];
  let at = match.index;
  const end = match.index + match[0].length;
  const groups = rule.captures
    .filter(([group]) => match.indices[group])
    .map(([group, token]) => [...match.indices[group], token])
    .sort((a, b) => a[0] - b[0]);
  for (const [from, to, token] of groups) {
    if (from < at) continue;
    if (from > at) spans.push([from, null]);
    spans.push([to, token]);
    at = to;
  }
  if (end > at) spans.push([end, null]);
  return spans;
}

export function zrcLanguage(grammar) {
  const top = compileGrammar(grammar);
  return StreamLanguage.define({
    name: 'zrc',
    startState: () => ({ rule: null, pending: [] }),
    copyState: (s) => ({ rule: s.rule, pending: s.pending.slice() }),
    token(stream, state) {
      if (stream.sol() && state.rule?.endsWithLine) state.rule = null;
      if (stream.sol()) state.pending = [];
      if (state.pending.length > 0) {
        const [to, token] = state.pending.shift();
        stream.pos = Math.max(to, stream.pos + 1);
        return token;
      }
      if (state.rule) {
        const closing = exec(stream, state.rule.end);
        if (closing) {
          state.rule = null;
          if (closing[0].length > 0) {
            stream.pos += closing[0].length;
            return null;
          }
        }
      }
      const patterns = state.rule ? state.rule.patterns : top.patterns;
      for (const rule of patterns) {
        if (rule.match) {
          const m = exec(stream, rule.match);
          if (m && m[0].length > 0) {
            stream.pos += m[0].length;
            return rule.token;
          }
        } else if (rule.begin) {
          const m = exec(stream, rule.begin);
          if (m && m[0].length > 0) {
            state.rule = rule;
            state.pending = captureTokens(m, rule);
            const [to, token] = state.pending.shift();
            stream.pos = to;
            return token;
          }
        }
      }
      stream.next();
      return null;
    },
    languageData: { commentTokens: { line: ';' } },
  });
}
