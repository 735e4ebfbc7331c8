// The project as a .zip: every file of the set at its path, the resource file last compiled
// beside its script, and a small record of the script chosen and the seed. Opening such a
// zip (or any zip of a script and its images) gives the set back.
import { strFromU8, strToU8, unzipSync, zipSync } from './vendor/fflate/browser.js';
import { decodeCp932, maxRequestBytes } from './zrkmake.js';
import { baseName, folderOf, isScriptPath, pathProblem } from './project.js';

// The record of the script and the seed, a file of the zip that is not one of the set.
export const recordName = 'zrkmake-project.json';
const recordFormat = 'zrkmake project 1';

// The name the compile gives the resource file of `script`: its name with .zrk, beside it.
export const outputPath = (script) => folderOf(script) + baseName(script).replace(/\.[^.]*$/, '') + '.zrk';

// The download's name: the script's, or "project".
export function zipName(project) {
  const script = project.scriptPath;
  return `${script ? baseName(script).replace(/\.[^.]*$/, '') || 'project' : 'project'}.zip`;
}

// The zip of `project`; `zrk` ({ name, data }, the name a path of the set) is added unless
// the set holds a file of that name. Entries carry a fixed time, so that the same set
// gives the same bytes.
export function projectZip(project, { zrk } = {}) {
  const entries = {};
  for (const f of project.files) entries[f.path] = f.data;
  if (zrk && !(zrk.name in entries)) entries[zrk.name] = zrk.data;
  if (!(recordName in entries)) {
    const record = { format: recordFormat, script: project.scriptPath, seed: project.seed };
    entries[recordName] = strToU8(`${JSON.stringify(record)}\n`);
  }
  return zipSync(entries, { level: 9, mtime: new Date(1980, 0, 1) });
}

class ZipRefusal extends Error {}

// The set held in the zip `data`: { files, scriptPath, seed, zrk } (seed undefined when the
// zip does not say; zrk the resource file of the script, not a file of the set). Throws an
// Error that says why for data that are no zip, a path that leads out of the zip's folder,
// more bytes than one compile can take, a name the set cannot hold and a zip with no script.
// Names that the zip does not mark as UTF-8 are read as Shift-JIS.
export function readProjectZip(data) {
  let total = 0;
  let entries;
  try {
    entries = unzipSync(data, {
      filenameDecoder: decodeCp932,
      filter: (info) => {
        const parts = info.name.split(/[/\\]/);
        if (/^([/\\]|[A-Za-z]:)/.test(info.name) || parts.includes('..')) {
          throw new ZipRefusal(`the zip holds ${info.name}, a path outside its folder`);
        }
        if (info.name.endsWith('/') || info.name.endsWith('\\')) return false;
        total += info.originalSize;
        if (total > maxRequestBytes) {
          throw new ZipRefusal(`the zip's files come to more than the ${maxRequestBytes} bytes that one compile can take`);
        }
        return true;
      },
    });
  } catch (error) {
    if (error instanceof ZipRefusal) throw new Error(error.message);
    throw new Error(`not a zip file (${error?.message ?? error})`);
  }
  let record;
  if (recordName in entries) {
    try {
      const parsed = JSON.parse(strFromU8(entries[recordName]));
      if (parsed?.format === recordFormat) record = parsed;
    } catch {}
    if (record) delete entries[recordName];
  }
  const paths = Object.keys(entries).sort();
  for (const path of paths) {
    const problem = pathProblem(path);
    if (problem) throw new Error(`the zip holds ${path}: ${problem}`);
  }
  const scripts = paths.filter(isScriptPath);
  if (scripts.length === 0) throw new Error('the zip holds no script (.zrc)');
  const scriptPath = scripts.includes(record?.script) ? record.script : scripts[0];
  const seed = typeof record?.seed === 'string' && /^[0-9]+$/.test(record.seed) ? record.seed : undefined;
  const zrkPath = outputPath(scriptPath);
  const zrk = zrkPath in entries ? { name: zrkPath, data: entries[zrkPath] } : undefined;
  const files = paths.filter((p) => p !== zrkPath).map((path) => ({ path, data: entries[path] }));
  return { files, scriptPath, seed, zrk };
}
