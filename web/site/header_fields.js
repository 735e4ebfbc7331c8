// The header's fields as a table, read from the bytes of a resource file through the
// header's description (headerLayout() of zrkmake.js): one row per element, with its file
// offset, its name, its value and the key that sets it; and each character's seeded first
// step with the steps its motion masks allow.

const hex = (value, digits) => `0x${value.toString(16).toUpperCase().padStart(digits, '0')}`;

// The value of one element of `field` at `at`, as its kind shows it.
function elementValue(bytes, field, at) {
  const raw = field.size === 1 ? bytes[at] : bytes[at] | (bytes[at + 1] << 8);
  if (field.kind === 'hex') return hex(raw, 2 * field.size);
  if (field.kind === 'signed') return String(field.size === 1 ? (raw << 24) >> 24 : (raw << 16) >> 16);
  return String(raw);
}

// The name of element i, as zrktool names it: "PlaneSegment[B]", "SetPalet[3]".
function elementName(field, i) {
  if (field.count === 1 || field.kind === 'text') return field.name;
  return `${field.name}[${field.element_letters ? field.element_letters[i] : i}]`;
}

// The rows [file offset, name, value, key] of every field of the header and of every
// character record; reserved bytes left out, a text field as one row of its bytes.
export function headerFieldRows(layout, bytes) {
  const keyOf = new Map();
  for (const key of layout.keys) {
    for (const name of [key.field, key.copy]) {
      if (name && !keyOf.has(`${key.family}:${name}`)) keyOf.set(`${key.family}:${name}`, key.text.replace(/=.*/, '='));
    }
  }
  const rows = [];
  const add = (fields, base, prefix, family) => {
    for (const field of fields) {
      if (field.reserved) continue;
      const key = keyOf.get(`${family}:${field.name}`) ?? '';
      const at = base + field.offset;
      if (field.kind === 'text') {
        const text = Array.from(bytes.subarray(at, at + field.count), (b) => (b >= 0x20 && b < 0x7f ? String.fromCharCode(b) : '.')).join('');
        rows.push([at, prefix + field.name, `"${text}"`, key]);
        continue;
      }
      for (let i = 0; i < field.count; i++) {
        rows.push([at + i * field.size, prefix + elementName(field, i), elementValue(bytes, field, at + i * field.size), key]);
      }
    }
  };
  add(layout.fields, 0, '', 'global');
  for (let j = 0; j < layout.records; j++) add(layout.record_fields, layout.record_offset + j * layout.record_size, `Char${j + 1} `, 'character');
  return rows;
}

// Fills the <tbody> of `table` with the rows; a file shorter than the header gets none.
export function showHeaderFields(table, layout, bytes) {
  const body = table.tBodies[0];
  body.replaceChildren();
  if (bytes.length < layout.header_size) return;
  for (const row of headerFieldRows(layout, bytes)) {
    const tr = body.insertRow();
    for (const cell of row) tr.insertCell().textContent = String(cell);
  }
}

// The values of character record j (from 0) by field name, each field's first element.
function recordValues(layout, bytes, j) {
  const base = layout.record_offset + j * layout.record_size;
  const values = {};
  for (const field of layout.record_fields) {
    if (field.reserved || field.kind === 'text') continue;
    values[field.name] = Number(elementValue(bytes, field, base + field.offset));
  }
  return values;
}

// The first steps a motion mask and addend can seed: (mask AND q) + add for every draw q of
// 0..254, as a signed byte; sorted, each once.
export function possibleSteps(mask, add) {
  const steps = new Set();
  for (let q = 0; q < 255; q++) steps.add(((((mask & q) + add) & 0xff) << 24) >> 24);
  return [...steps].sort((a, b) => a - b);
}

// Each character's place and seeded first step as the file holds them: { x, y, width,
// height, velocityX, velocityY, moveTimer, stepsX, stepsY } for characters 1..CharNo, with
// stepsX / stepsY the first steps that its Move1 masks and addends allow. A file shorter than
// the header gives none.
export function firstSteps(layout, bytes) {
  if (bytes.length < layout.header_size) return [];
  const charNo = bytes[layout.fields.find((f) => f.name === 'CharNo').offset];
  const steps = [];
  for (let j = 0; j < Math.min(charNo, layout.records); j++) {
    const v = recordValues(layout, bytes, j);
    steps.push({
      x: v.DispX, y: v.DispY, width: v.SizeX, height: v.SizeY,
      velocityX: v.VelocityX, velocityY: v.VelocityY, moveTimer: v.MoveTimer,
      stepsX: possibleSteps(v.Move1MaskX, v.Move1AddX), stepsY: possibleSteps(v.Move1MaskY, v.Move1AddY),
    });
  }
  return steps;
}
