// Writes the guide to scripts and pictures (docs/guide.md) into the site as guide.html, so
// that the page can link to it and its list of keys: each heading gets the id its text gives
// ("Every key" is #every-key), as the guide's own links name them.
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { Marked } from 'marked';

const here = dirname(fileURLToPath(import.meta.url));

// A heading's id: its text in lower case, without markup or punctuation, blanks as '-'.
export function headingId(text) {
  return text.replace(/<[^>]*>/g, '').toLowerCase().trim().replace(/[^\p{L}\p{N} _-]/gu, '').replace(/ /g, '-');
}

const escape = (text) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

export function writeGuide(site) {
  const source = readFileSync(join(here, '..', 'docs', 'guide.md'), 'utf8');
  const marked = new Marked({
    renderer: {
      heading({ tokens, depth }) {
        const inner = this.parser.parseInline(tokens);
        return `<h${depth} id="${headingId(inner)}">${inner}</h${depth}>\n`;
      },
    },
  });
  const title = /^# (.*)$/m.exec(source)?.[1] ?? 'The guide';
  // A table or an example wider than a phone scrolls in a box of its own, which the keyboard
  // reaches.
  const body = marked.parse(source)
    .replace(/<table>/g, '<div class="wide" tabindex="0" role="region" aria-label="A table of the guide"><table>')
    .replace(/<\/table>/g, '</table></div>')
    .replace(/<pre>/g, '<pre tabindex="0" aria-label="An example of the guide">');
  const html = `<!doctype html>
<html lang="en">
<head>
  <meta charset="utf-8">
  <meta name="viewport" content="width=device-width, initial-scale=1">
  <title>${escape(title)}: zrkmake</title>
  <link rel="icon" href="data:,">
  <link rel="stylesheet" href="style.css">
</head>
<body class="guide">
  <header><p><a href="./">Back to the workbench</a></p></header>
  <main>
${body}
  </main>
</body>
</html>
`;
  writeFileSync(join(site, 'guide.html'), html);
}
