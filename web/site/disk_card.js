// The "Put on a disk" card, loaded when first used: the project's resource file (and files
// of the set chosen with it) put on a PC-98 disk image, a new one or one dropped or picked,
// by the same code as `zrktool disk put`; the image that comes out is offered for download.
import { $, action, offer, showFailure, withdraw } from './page_tools.js';
import { element } from './files_panel.js';
import { baseName } from './project.js';
import { live, message } from './i18n.js';
import { disk } from './zrkmake.js';

// The new images the card offers: the format and its size, as `zrktool disk new` takes them,
// and their names.
const forms = [
  ['fdi', '1232k', message('FDI, 2HD 1.2 MB floppy')],
  ['hdm', '1232k', message('HDM, 2HD 1.2 MB floppy')],
  ['d88', '1232k', message('D88, 2HD 1.2 MB floppy')],
  ['fdi', '1440k', message('FDI, 1.44 MB floppy')],
  ['d88', '640k', message('D88, 2DD 640 KB floppy')],
  ['hdi', '40m', message('HDI, 40 MB hard disk')],
  ['nhd', '40m', message('NHD, 40 MB hard disk')],
];

// The card's parts, in the language of the moment and following its changes.
const parts = () => [
  element('p', { className: 'note' }, live('The resource file goes on a disk image for an emulator (or a real PC-98), under its DOS name.')),
  element('div', { className: 'row' },
    element('label', {}, live('New image'), ' ',
      element('select', { id: 'disk-form' }, ...forms.map(([, , text], i) => element('option', { value: String(i) }, live(text))))),
    element('label', { className: 'button' }, live('Or use an image…'), ' ',
      element('input', { id: 'disk-image', type: 'file', accept: '.hdm,.fdi,.d88,.88d,.hdi,.nhd,.img,.ima' }))),
  element('p', { id: 'disk-image-name', className: 'note' }, live('A new image is made. Drop an image here to use it.')),
  element('fieldset', { id: 'disk-files', className: 'options' }, element('legend', {}, live('Also put these files of the set'))),
  element('div', { className: 'row' },
    element('button', { id: 'disk-put', type: 'button', className: 'primary' }, live('Put on the disk')),
    element('a', { id: 'disk-download', className: 'button', hidden: true }, live('Download'))),
  element('p', { id: 'disk-status', role: 'status', 'aria-live': 'polite' }),
  element('pre', { id: 'disk-console', className: 'console', hidden: true }),
];

// Mounts the card into `parent`. `resource()` gives the resource file to put ({ name, data }
// or null), `project` the set whose files may go along.
export function mountDisk(parent, { resource, project }) {
  parent.replaceChildren(...parts());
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
    $('disk-image-name').replaceChildren(live('The files go on {name} ({bytes} bytes); what is on it stays.', { name: file.name, bytes: image.data.length }));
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
    $('disk-image-name').replaceChildren(live('A new image is made. Drop an image here to use it.'));
  });
  project.addEventListener('change', showFiles);
  showFiles();

  const put = async () => {
    withdraw($('disk-download'));
    const zrk = resource();
    if (!zrk) {
      $('disk-status').replaceChildren(live('Compile the script first: there is no resource file to put.'));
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
      showFailure($('disk-status'), message('nothing was put on the disk'), error);
      return;
    }
    $('disk-console').hidden = false;
    $('disk-console').textContent = r.text + r.error;
    if (r.status !== 0 || !r.image) {
      $('disk-status').replaceChildren(live('Nothing was put on the disk.'));
      $('disk-status').className = 'error';
      return;
    }
    $('disk-status').replaceChildren(files.length === 1
      ? live('Done: the file is on {image}.', { image: target.name })
      : live('Done: {count} files are on {image}.', { count: files.length, image: target.name }));
    $('disk-status').className = '';
    offer($('disk-download'), target.name, r.image);
  };
  $('disk-put').addEventListener('click', action(put));
  return { put };
}
