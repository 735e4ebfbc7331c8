// Writes the static site beside the WebAssembly: the page and its module, the PNG codec
// (fast-png with its two dependencies, their bare imports made relative so that the site
// needs no import map and loads the same under node), and the bundled example.
// Usage: node build_site.mjs SITE_DIR
import { copyFileSync, existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const site = process.argv[2];
if (!site) throw new Error('usage: node build_site.mjs SITE_DIR');
const modules = join(here, 'node_modules');
if (!existsSync(join(modules, 'fast-png'))) {
  console.error(`build_site: ${modules} lacks fast-png; run \`npm ci\` in ${here}`);
  process.exit(1);
}

mkdirSync(site, { recursive: true });
for (const name of readdirSync(join(here, 'site'))) copyFileSync(join(here, 'site', name), join(site, name));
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
(await import(new URL('./precache.mjs', import.meta.url))).writePrecache(site);
