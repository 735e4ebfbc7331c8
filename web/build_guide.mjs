// Writes the guide to scripts and pictures into the site, docs/guide.md as guide.html and its
// Japanese twin docs/guide.ja.md as guide.ja.html, so that the page can link to the one of its
// language and its list of keys: each heading gets the id its text gives ("Every key" is
// #every-key), as the guide's own links name them, and a link between the twins names the
// other's page. The few texts of the page around the guide come from the catalogue.
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { Marked } from 'marked';

const here = dirname(fileURLToPath(import.meta.url));

// A heading's id: its text in lower case, without markup or punctuation, blanks as '-'.
export function headingId(text) {
  return text.replace(/<[^>]*>/g, '').toLowerCase().trim().replace(/[^\p{L}\p{N} _-]/gu, '').replace(/ /g, '-');
}

const escape = (text) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

// The guides of the site: the language, its document and its page.
export const guides = [['en', 'guide.md', 'guide.html'], ['ja', 'guide.ja.md', 'guide.ja.html']];

export async function writeGuide(site, cataloguePath) {
  const { catalogues } = await import(pathToFileURL(cataloguePath).href);
  for (const [lang, document, page] of guides) {
    const t = (english) => (lang === 'en' ? english : catalogues[lang]?.[english] ?? english);
    const source = readFileSync(join(here, '..', 'docs', document), 'utf8');
    const marked = new Marked({
      renderer: {
        heading({ tokens, depth }) {
          const inner = this.parser.parseInline(tokens);
          return `<h${depth} id="${headingId(inner)}">${inner}</h${depth}>\n`;
        },
      },
    });
    const title = /^# (.*)$/m.exec(source)?.[1] ?? t('The guide');
    // A table or an example wider than a phone scrolls in a box of its own, which the
    // keyboard reaches.
    let body = marked.parse(source)
      .replace(/<table>/g, `<div class="wide" tabindex="0" role="region" aria-label="${escape(t('A table of the guide'))}"><table>`)
      .replace(/<\/table>/g, '</table></div>')
      .replace(/<pre>/g, `<pre tabindex="0" aria-label="${escape(t('An example of the guide'))}">`);
    for (const [, otherDocument, otherPage] of guides) body = body.replaceAll(`href="${otherDocument}"`, `href="${otherPage}"`);
    const html = `<!doctype html>
<html lang="${lang}">
<head>
  <meta charset="utf-8">
  <meta name="viewport" content="width=device-width, initial-scale=1">
  <title>${escape(title)}: zrkmake</title>
  <link rel="icon" href="data:,">
  <link rel="stylesheet" href="style.css">
</head>
<body class="guide">
  <header><p><a href="./">${escape(t('Back to the workbench'))}</a></p></header>
  <main>
${body}
  </main>
</body>
</html>
`;
    writeFileSync(join(site, page), html);
  }
}
