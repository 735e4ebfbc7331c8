// Writes the static site beside the WebAssembly: the page, bundled and minified with the
// editor (CodeMirror) and the module it uses; the module by itself, as readable source, for
// those who call it; the PNG codec (fast-png with its two dependencies, their bare imports
// made relative so that the site needs no import map and loads the same under node), and
// the bundled example.
// Usage: node build_site.mjs SITE_DIR CATALOGUE_JS (the page's translations, which the build
// writes from po/*.po)
import { copyFileSync, existsSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { build } from 'esbuild';

const here = dirname(fileURLToPath(import.meta.url));
const [site, catalogue, ...toolTexts] = process.argv.slice(2);
if (!site || !catalogue) throw new Error('usage: node build_site.mjs SITE_DIR CATALOGUE_JS [zrktool.LANG.bin]...');
const modules = join(here, 'node_modules');
if (!existsSync(join(modules, 'fast-png'))) {
  console.error(`build_site: ${modules} lacks fast-png; run \`npm ci\` in ${here}`);
  process.exit(1);
}

mkdirSync(site, { recursive: true });
// The page's own modules go into the bundle; the rest of site/ is copied as it is.
const pageSources = new Set(['page.js', 'page_tools.js', 'convert_card.js', 'disk_card.js']);
for (const name of readdirSync(join(here, 'site'))) {
  if (!pageSources.has(name)) copyFileSync(join(here, 'site', name), join(site, name));
}
// The translations beside the page's modules that read them (i18n.js).
copyFileSync(catalogue, join(site, 'catalogue.js'));
// zrktool's translations, which the module hands to the WebAssembly when that language is chosen.
for (const file of toolTexts) copyFileSync(file, join(site, basename(file)));
// Under node, the .js files of the site are ES modules.
writeFileSync(join(site, 'package.json'), '{"type": "module"}\n');

// Copies the .js files of `from` (recursively) to `to`, replacing bare imports.
function copyModules(from, to, imports) {
  mkdirSync(to, { recursive: true });
  for (const entry of readdirSync(from, { withFileTypes: true })) {
    const source = join(from, entry.name);
    if (entry.isDirectory()) {
      copyModules(source, join(to, entry.name), imports);
    } else if (entry.name.endsWith('.js')) {
      let text = readFileSync(source, 'utf8').replace(/\n\/\/# sourceMappingURL=.*\n?$/, '\n');
      for (const [bare, path] of Object.entries(imports)) {
        text = text.replaceAll(`from '${bare}'`, `from '${path}'`).replaceAll(`from "${bare}"`, `from "${path}"`);
      }
      writeFileSync(join(to, entry.name), text);
    }
  }
}
const vendor = join(site, 'vendor');
copyModules(join(modules, 'fast-png', 'lib'), join(vendor, 'fast-png'), {
  fflate: '../fflate/browser.js',
  iobuffer: '../iobuffer/iobuffer.js',
});
copyModules(join(modules, 'iobuffer', 'lib'), join(vendor, 'iobuffer'), {});
mkdirSync(join(vendor, 'fflate'), { recursive: true });
copyFileSync(join(modules, 'fflate', 'esm', 'browser.js'), join(vendor, 'fflate', 'browser.js'));
for (const pkg of ['fast-png', 'iobuffer', 'fflate']) {
  copyFileSync(join(modules, pkg, 'LICENSE'), join(vendor, pkg, 'LICENSE'));
}

// The bundled example: the script and the images it names, and the list of them.
const examples = join(here, '..', 'examples');
const example = join(site, 'example');
mkdirSync(example, { recursive: true });
const files = readdirSync(examples).filter((name) => /\.(zrc|i_g|pck|mag)$/i.test(name)).sort();
for (const name of files) copyFileSync(join(examples, name), join(example, name));
writeFileSync(join(example, 'files.json'), JSON.stringify(files) + '\n');

// The page: one minified module with what it loads first (the editor, the module's code),
// and a chunk for each part it loads when first used (the Convert card). The WebAssembly's
// loader and the PNG codec stay files of their own, loaded as the module asks for them.
for (const name of readdirSync(site)) if (name.startsWith('chunk-')) rmSync(join(site, name));
// What the page's modules import from vendor/ (fflate, and fast-png with iobuffer for the
// PNG codec) is bundled (minified, what they use of it) from the packages, the codec in a
// chunk of its own, so that the page loads no file of vendor/: those are the module's.
const vendorEntries = {
  'fflate/browser.js': join(modules, 'fflate', 'esm', 'browser.js'),
  'fast-png/index.js': join(modules, 'fast-png', 'lib', 'index.js'),
};
const vendorInBundle = {
  name: 'vendor-in-bundle',
  setup(b) {
    // The WebAssembly's loader, which the compiler wrote into the site, goes into the bundle
    // too; the site keeps its own copy for the module by itself.
    b.onResolve({ filter: /^\.\/zrkcore\.js$/ }, () => ({ path: join(site, 'zrkcore.js') }));
    // So does the catalogue of translations, which the build wrote.
    b.onResolve({ filter: /^\.\/catalogue\.js$/ }, () => ({ path: join(site, 'catalogue.js') }));
    b.onResolve({ filter: /\/vendor\/(fflate\/browser|fast-png\/index)\.js$/ }, (args) => {
      const entry = /\/vendor\/(.*)$/.exec(args.path)[1];
      return { path: vendorEntries[entry] };
    });
  },
};
const bundled = await build({
  entryPoints: [join(here, 'site', 'page.js')],
  outdir: site,
  entryNames: '[name]',
  // Chunks beside the page, where the module's relative names (the loader, vendor/) hold.
  chunkNames: 'chunk-[name]-[hash]',
  bundle: true,
  splitting: true,
  format: 'esm',
  target: 'es2022',
  minify: true,
  legalComments: 'none',
  // The Japanese texts as UTF-8 (a module script is always read as UTF-8), not as \u escapes.
  charset: 'utf8',
  // The module's node-only branch (reading the WebAssembly from a file) is never taken here.
  external: ['node:*'],
  plugins: [vendorInBundle],
  metafile: true,
  logLevel: 'warning',
});

// The licences of the packages in the bundle (CodeMirror and the small packages it uses),
// beside fast-png's: every package of node_modules that a bundled file comes from.
const packages = new Set();
for (const input of Object.keys(bundled.metafile.inputs)) {
  const m = /node_modules\/((?:@[^/]+\/)?[^/]+)\//.exec(input);
  if (m) packages.add(m[1]);
}
const licences = [...packages].sort().map((pkg) => {
  const dir = join(modules, pkg);
  const file = readdirSync(dir).find((name) => /^licen[cs]e/i.test(name));
  if (!file) throw new Error(`build_site: ${pkg} has no licence file`);
  const { version } = JSON.parse(readFileSync(join(dir, 'package.json'), 'utf8'));
  return `${pkg} ${version}\n\n${readFileSync(join(dir, file), 'utf8').trim()}\n`;
});
mkdirSync(join(vendor, 'codemirror'), { recursive: true });
writeFileSync(join(vendor, 'codemirror', 'LICENSE'),
  `The page's bundle (page.js and its chunk-*.js) holds these packages, each under its licence:\n\n${licences.join('\n---\n\n')}`);

(await import(new URL('./build_guide.mjs', import.meta.url))).writeGuide(site);
(await import(new URL('./precache.mjs', import.meta.url))).writePrecache(site);
