// The "Put on a disk" card, loaded when first used: the project's resource file (and files
// of the set chosen with it) put on a PC-98 disk image, a new one or one dropped or picked,
// by the same code as `zrktool disk put`; the image that comes out is offered for download.
import { $, action, offer, showFailure, withdraw } from './page_tools.js';
import { baseName } from './project.js';
import { t } from './i18n.js';
import { disk } from './zrkmake.js';

// The new images the card offers: the format and its size, as `zrktool disk new` takes them,
// named in the page's language (the card is loaded and drawn after the language is set).
const forms = [
  ['fdi', '1232k', t('FDI, 2HD 1.2 MB floppy')],
  ['hdm', '1232k', t('HDM, 2HD 1.2 MB floppy')],
  ['d88', '1232k', t('D88, 2HD 1.2 MB floppy')],
  ['fdi', '1440k', t('FDI, 1.44 MB floppy')],
  ['d88', '640k', t('D88, 2DD 640 KB floppy')],
  ['hdi', '40m', t('HDI, 40 MB hard disk')],
  ['nhd', '40m', t('NHD, 40 MB hard disk')],
];

const html = `
  <p class="note">${t('The resource file goes on a disk image for an emulator (or a real PC-98), under its DOS name.')}</p>
  <div class="row">
    <label>${t('New image')} <select id="disk-form">${forms.map(([format, size, text], i) => `<option value="${i}">${text}</option>`).join('')}</select></label>
    <label class="button">${t('Or use an image…')} <input id="disk-image" type="file" accept=".hdm,.fdi,.d88,.88d,.hdi,.nhd,.img,.ima"></label>
  </div>
  <p id="disk-image-name" class="note">${t('A new image is made. Drop an image here to use it.')}</p>
  <fieldset id="disk-files" class="options"><legend>${t('Also put these files of the set')}</legend></fieldset>
  <div class="row">
    <button id="disk-put" type="button" class="primary">${t('Put on the disk')}</button>
    <a id="disk-download" class="button" hidden>${t('Download')}</a>
  </div>
  <p id="disk-status" role="status" aria-live="polite"></p>
  <pre id="disk-console" class="console" hidden></pre>`;

// Mounts the card into `parent`. `resource()` gives the resource file to put ({ name, data }
// or null), `project` the set whose files may go along.
export function mountDisk(parent, { resource, project }) {
  parent.innerHTML = html;
  let image = null;
  const showFiles = () => {
    const box = $('disk-files');
    box.querySelectorAll('label').forEach((l) => l.remove());
    for (const f of project.files) {
      const label = document.createElement('label');
      label.className = 'check';
      const tick = document.createElement('input');
      tick.type = 'checkbox';
      tick.value = f.path;
      label.append(tick, ` ${f.path}`);
      box.append(label);
    }
  };
  const take = async (file) => {
    image = { name: file.name, data: new Uint8Array(await file.arrayBuffer()) };
    $('disk-image-name').textContent = t('The files go on {name} ({bytes} bytes); what is on it stays.', { name: file.name, bytes: image.data.length });
    withdraw($('disk-download'));
  };
  $('disk-image').addEventListener('change', action(async (e) => {
    if (e.target.files[0]) await take(e.target.files[0]);
  }));
  parent.addEventListener('dragover', (e) => e.preventDefault());
  parent.addEventListener('drop', action(async (e) => {
    e.preventDefault();
    if (e.dataTransfer?.files[0]) await take(e.dataTransfer.files[0]);
  }));
  $('disk-form').addEventListener('change', () => {
    image = null;
    $('disk-image').value = '';
    $('disk-image-name').textContent = t('A new image is made. Drop an image here to use it.');
  });
  project.addEventListener('change', showFiles);
  showFiles();

  const put = async () => {
    withdraw($('disk-download'));
    const zrk = resource();
    if (!zrk) {
      $('disk-status').textContent = t('Compile the script first: there is no resource file to put.');
      $('disk-status').className = 'error';
      return;
    }
    const chosen = [...$('disk-files').querySelectorAll('input:checked')].map((b) => project.file(b.value)).filter(Boolean);
    const files = [{ name: zrk.name, data: zrk.data }, ...chosen.map((f) => ({ name: baseName(f.path), data: f.data }))];
    const [format, size] = forms[Number($('disk-form').value)];
    const target = image ?? { name: `${zrk.name.replace(/\.[^.]*$/, '') || 'disk'}.${format}` };
    let r;
    try {
      r = await disk('put', { image: target, files, force: true, ...(image ? {} : { size }) });
    } catch (error) {
      showFailure($('disk-status'), t('nothing was put on the disk'), error);
      return;
    }
    $('disk-console').hidden = false;
    $('disk-console').textContent = r.text + r.error;
    if (r.status !== 0 || !r.image) {
      $('disk-status').textContent = t('Nothing was put on the disk.');
      $('disk-status').className = 'error';
      return;
    }
    $('disk-status').textContent = files.length === 1
      ? t('Done: the file is on {image}.', { image: target.name })
      : t('Done: {count} files are on {image}.', { count: files.length, image: target.name });
    $('disk-status').className = '';
    offer($('disk-download'), target.name, r.image);
  };
  $('disk-put').addEventListener('click', action(put));
  return { put };
}
