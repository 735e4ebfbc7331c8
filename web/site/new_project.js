// The sets a new project starts from: the bundled example, and the template script that
// `zrktool new` prints.
import { encodeCp932 } from './zrkmake.js';

// The bundled example's files ([{ path, data }]), as the site lists them in example/files.json
// (beside this module, wherever the page that imports it lies).
export async function exampleFiles(fetchFn = globalThis.fetch, base = new URL('example/', import.meta.url).href) {
  const fetched = async (path) => {
    const response = await fetchFn(path);
    if (!response.ok) throw new Error(`${path}: ${response.status} ${response.statusText}`);
    return response;
  };
  const names = await (await fetched(`${base}files.json`)).json();
  return Promise.all(names.map(async (name) => ({
    path: name,
    data: new Uint8Array(await (await fetched(`${base}${encodeURIComponent(name)}`)).arrayBuffer()),
  })));
}

export const templateName = 'new.zrc';

// The template as a set of one script, from `zrktool new` run by `zrktool` (the module's
// function). Text the tool prints as UTF-8 is stored in CP932, as every script is.
export async function templateFiles(zrktool) {
  const r = await zrktool({ args: ['new'] });
  if (r.status !== 0) {
    throw new Error(`zrktool new gave no template (exit status ${r.status}): ${new TextDecoder().decode(r.stderr).trim()}`);
  }
  let data = r.stdout;
  try {
    data = encodeCp932(new TextDecoder('utf-8', { fatal: true }).decode(r.stdout));
  } catch {}
  return [{ path: templateName, data }];
}
