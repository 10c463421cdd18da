// Edit mode of the live panel page: gauges are selected, moved and sized over
// the running picture, in their window's or texture's own units (the boxes of
// gauges whose module is missing as well); every change goes to the server as
// one gauge line, is shown at once with what check finds in the layout, and is
// written to the panel file only by Save. Uses panel.js's layout, zoom and picture.
'use strict';

const editBox = document.getElementById('edit');
const editLayer = document.getElementById('editlayer');
const editorPanel = document.getElementById('editor');
const gaugeLineText = document.getElementById('gaugeline');
const editMessage = document.getElementById('editmessage');
const paletteSelect = document.getElementById('palette');
const findingsList = document.getElementById('findings');
const buttons = Object.fromEntries(['undo', 'redo', 'delete', 'save', 'revert', 'add'].map((id) => [id, document.getElementById(id)]));

const kSnapPixels = 5;  // on screen: edges and centres this close line up
let panelVersion = 0;
let panelInstance = null;  // the server panelVersion is one of
let selected = null;  // { window, vcockpit, number }
let drag = null;

// Edits reach the server one after another, each naming the panel version it
// was made on: by default the one the page holds when it is sent, for a drag
// the one the drag started from (`made_on`), so that the server refuses it
// when the panel changed meanwhile; `refused` then says so in the user's terms.
let edits = Promise.resolve();
function sendEdit(path, params = '', made_on = null, refused = '') {
  edits = edits.then(async () => {
    const response = await fetch(`${path}?version=${made_on ?? panelVersion}${params}`, { method: 'POST' });
    const text = await response.text();
    if (!response.ok) {
      say(response.status === 409 && refused ? `${refused} (${text.trim()})` : text.trim(), true);
      return null;
    }
    const answer = JSON.parse(text);
    // A version from another server than the state's is not one to name: the state brings its own.
    if (answer.version && response.headers.get('X-Instance') === panelInstance) panelVersion = Math.max(panelVersion, answer.version);
    if (answer.saved) say(answer.saved, false);
    return answer;
  }).catch((error) => say(`not sent: ${error.message}`, true));
  return edits;
}

function say(text, refused) {
  editMessage.textContent = text;
  editMessage.className = refused ? 'refused' : '';
}

// A gauge's section: [WindowNN] or [VCockpitNN], and how the server is told which.
const sameSection = (a, b) => a.window === b.window && a.vcockpit === b.vcockpit;
const windowOf = (g) => layout.windows.find((w) => w.index === g.window && w.vcockpit === g.vcockpit);
const sectionParameter = (s) => `${s.vcockpit ? 'vcockpit' : 'window'}=${s.window}`;
const editable = () => layout.gauges.filter((g) => g.number !== undefined && g.line > 0 && g.placed);
const isSelected = (g) => selected && sameSection(g, selected) && g.number === selected.number;
const selectedGauge = () => selected && editable().find(isSelected);

// The value of a gauge line: MODULE!GAUGE, X, Y[, W[, H[, PARAMETER]]].
function lineValue(g, x, y, width, height) {
  const fields = [`${g.module}!${g.gauge}`, x, y];
  const parameter = g.placed.parameter;
  if (width !== null || height !== null || parameter) fields.push(width ?? '');
  if (height !== null || parameter) fields.push(height ?? '');
  if (parameter) fields.push(parameter);
  return fields.join(', ');
}

function setLine(g, x, y, width, height, made_on = null, refused = '') {
  return sendEdit('/api/edit', `&${sectionParameter(g)}&set=${g.number}&value=${encodeURIComponent(lineValue(g, x, y, width, height))}`,
    made_on, refused);
}

function drawOutlines() {
  showFindings();
  editLayer.replaceChildren();
  if (editLayer.hidden) return;
  const found = new Set((layout.findings || []).map((f) => f.line));
  for (const g of editable()) {
    const box = document.createElement('div');
    box.className = 'gauge';
    box.classList.toggle('missing', g.missing);
    box.classList.toggle('finding', found.has(g.line));
    box.dataset.gauge = g.name;
    if (g.missing) box.title = `${g.name}: its module or gauge is missing; moved, sized and deleted as a box`;
    place(box, g.x, g.y, g.width, g.height);
    box.addEventListener('mousedown', (event) => startDrag(event, g, null));
    if (isSelected(g)) {
      box.classList.add('selected');
      for (const corner of ['nw', 'ne', 'sw', 'se']) {
        const handle = document.createElement('div');
        handle.className = 'handle';
        handle.dataset.corner = corner;
        handle.style.left = corner[1] === 'w' ? '0' : '100%';
        handle.style.top = corner[0] === 'n' ? '0' : '100%';
        handle.style.cursor = `${corner}-resize`;
        handle.addEventListener('mousedown', (event) => startDrag(event, g, corner));
        box.append(handle);
      }
    }
    editLayer.append(box);
  }
  const g = selectedGauge();
  gaugeLineText.textContent = g ? `${g.line_text}\n(line ${g.line}, ${sectionName({ index: g.window, vcockpit: g.vcockpit })}: ${g.units.width.toFixed(1)} x ${g.units.height.toFixed(1)} units)`
    : 'select a gauge: drag to move, a corner to size (Shift: any shape), arrows nudge (Shift: by 10)';
}

// What check finds in the layout as it stands, asked again with every new layout.
function showFindings() {
  findingsList.replaceChildren(...(layout.findings || []).map((f) => {
    const item = document.createElement('li');
    item.textContent = `${f.line ? `line ${f.line}: ` : ''}${f.message}`;
    return item;
  }));
}

// Picture pixels to the layer's CSS pixels.
function place(element, x, y, width, height) {
  element.style.left = `${x * zoom}px`;
  element.style.top = `${y * zoom}px`;
  element.style.width = `${width * zoom}px`;
  element.style.height = `${height * zoom}px`;
}

// The nearest of `candidates` to any of `edges` within `reach`: the shift that lines them up.
function snap(edges, candidates, reach) {
  let best = null;
  for (const edge of edges) {
    for (const c of candidates) {
      const shift = c - edge;
      if (Math.abs(shift) <= reach && (best === null || Math.abs(shift) < Math.abs(best))) best = shift;
    }
  }
  return best ?? 0;
}

function startDrag(event, g, corner) {
  if (event.button !== 0) return;
  event.preventDefault();
  event.stopPropagation();
  editLayer.focus({ preventScroll: true });  // the keys act on what is selected
  selected = { window: g.window, vcockpit: g.vcockpit, number: g.number };
  const w = windowOf(g);
  const others = editable().filter((o) => sameSection(o, g) && o.number !== g.number);
  drag = {
    g, w, corner, others, moved: false,
    version: panelVersion,  // of the line `g` holds, which the drag's result is made from
    startX: event.clientX, startY: event.clientY,
    x: g.placed.x ?? 0, y: g.placed.y ?? 0, width: g.units.width, height: g.units.height,
    result: null,
  };
  drawOutlines();
}

window.addEventListener('mousemove', (event) => {
  if (!drag) return;
  const { g, w, corner } = drag;
  const dx = (event.clientX - drag.startX) / zoom / w.scale_x;
  const dy = (event.clientY - drag.startY) / zoom / w.scale_y;
  if (Math.abs(event.clientX - drag.startX) + Math.abs(event.clientY - drag.startY) > 2) drag.moved = true;
  const reachX = kSnapPixels / zoom / w.scale_x, reachY = kSnapPixels / zoom / w.scale_y;
  const xs = drag.others.flatMap((o) => [o.units.x, o.units.x + o.units.width, o.units.x + o.units.width / 2]);
  const ys = drag.others.flatMap((o) => [o.units.y, o.units.y + o.units.height, o.units.y + o.units.height / 2]);
  let { x, y, width, height } = drag;
  if (!corner) {
    x += dx;
    y += dy;
    x += snap([x, x + width, x + width / 2], xs, reachX);
    y += snap([y, y + height, y + height / 2], ys, reachY);
  } else {
    const west = corner[1] === 'w', north = corner[0] === 'n';
    let right = x + width, bottom = y + height;
    if (west) x += dx; else right += dx;
    if (north) y += dy; else bottom += dy;
    if (west) x += snap([x], xs, reachX); else right += snap([right], xs, reachX);
    width = Math.max(1, right - x);
    if (event.shiftKey) {
      if (north) y += snap([y], ys, reachY); else bottom += snap([bottom], ys, reachY);
      height = Math.max(1, bottom - y);
    } else {
      height = width * drag.height / drag.width;  // the gauge keeps its proportions
      if (north) y = drag.y + drag.height - height;
    }
  }
  x = Math.round(x);
  y = Math.round(y);
  width = Math.round(width);
  height = Math.round(height);
  drag.result = { x, y, width, height, shape: Boolean(corner && event.shiftKey) };
  const box = editLayer.querySelector('.gauge.selected');
  if (box) place(box, w.x + x * w.scale_x, w.y + y * w.scale_y, width * w.scale_x, height * w.scale_y);
  gaugeLineText.textContent = `${g.name}: ${x}, ${y}, ${width} x ${height} units`;
});

window.addEventListener('mouseup', () => {
  if (!drag) return;
  const { g, corner, result, moved, version } = drag;
  drag = null;
  if (!moved || !result) return;
  const p = g.placed;
  // The line as it stood at mousedown, with the drag's change: were the panel
  // changed meanwhile (the file saved by another program, another page's
  // edit), it would put back what that change did.
  const refused = `${g.name} was not ${corner ? 'sized' : 'moved'}: the panel changed while you dragged it; ` +
    'drag it again on the panel as it is now';
  if (!corner) {
    setLine(g, result.x, result.y, p.width, p.height, version, refused);
  } else {
    // Sized with its proportions kept, a line without a height still needs none.
    const height = result.shape || p.height !== null ? result.height : null;
    setLine(g, result.x, result.y, result.width, height, version, refused);
  }
});

function nudge(dx, dy) {
  const g = selectedGauge();
  if (g) setLine(g, (g.placed.x ?? 0) + dx, (g.placed.y ?? 0) + dy, g.placed.width, g.placed.height);
}

function removeSelected() {
  const g = selectedGauge();
  if (!g) return;
  selected = null;
  sendEdit('/api/edit', `&${sectionParameter(g)}&remove=${g.number}`);
}

// Into the selected gauge's section, else the first one shown.
function addGauge() {
  if (!paletteSelect.value) return;
  const first = layout.windows.find((w) => w.index >= 0);
  const target = selectedGauge() || (first ? { window: first.index, vcockpit: first.vcockpit } : { window: 0 });
  sendEdit('/api/edit', `&${sectionParameter(target)}&add=${encodeURIComponent(`${paletteSelect.value}, 10, 10`)}`);
}

async function fillPalette() {
  if (paletteSelect.options.length) return;
  const { gauges } = await (await fetch('/api/palette')).json();
  const groups = new Map();
  for (const g of gauges) {
    if (!groups.has(g.module)) {
      const group = document.createElement('optgroup');
      group.label = g.module;
      groups.set(g.module, group);
      paletteSelect.append(group);
    }
    const option = document.createElement('option');
    option.value = `${g.module}!${g.gauge}`;
    option.textContent = `${g.gauge} (width ${g.default_width})`;
    groups.get(g.module).append(option);
  }
}

editBox.addEventListener('change', () => {
  editLayer.hidden = !editBox.checked;
  editorPanel.hidden = !editBox.checked;
  if (editBox.checked) fillPalette();
  drawOutlines();
  // Off the checkbox, so the editor's keys work at once.
  if (editBox.checked) editLayer.focus({ preventScroll: true });
});
document.addEventListener('panellayout', drawOutlines);
zoomSelect.addEventListener('change', drawOutlines);
document.addEventListener('panelstate', (event) => {
  const panel = event.detail.panel;
  // Versions grow within one server; a restarted one counts from the start again.
  if (event.detail.instance !== panelInstance) {
    panelInstance = event.detail.instance;
    panelVersion = panel.version;
  } else {
    panelVersion = Math.max(panelVersion, panel.version);
  }
  buttons.undo.disabled = !panel.can_undo;
  buttons.redo.disabled = !panel.can_redo;
  buttons.undo.title = panel.history_trimmed ? 'Ctrl+Z (the oldest edits were dropped to keep the history within its size)' : 'Ctrl+Z';
  buttons.save.disabled = !panel.modified;
  buttons.revert.hidden = !panel.changed_on_disk;
  if (panel.changed_on_disk) say('The panel file changed on disk while you edited it: Save would overwrite that edit and is refused.', true);
});

buttons.undo.addEventListener('click', () => sendEdit('/api/undo'));
buttons.redo.addEventListener('click', () => sendEdit('/api/redo'));
buttons.delete.addEventListener('click', removeSelected);
buttons.save.addEventListener('click', () => sendEdit('/api/save'));
buttons.revert.addEventListener('click', () => sendEdit('/api/revert'));
buttons.add.addEventListener('click', addGauge);
editLayer.addEventListener('mousedown', (event) => {
  if (event.target === editLayer) {
    selected = null;
    drawOutlines();
  }
});

const kKeys = {
  ArrowLeft: (step) => nudge(-step, 0),
  ArrowRight: (step) => nudge(step, 0),
  ArrowUp: (step) => nudge(0, -step),
  ArrowDown: (step) => nudge(0, step),
  Delete: removeSelected,
  Backspace: removeSelected,
};
// Where typing goes to the element itself: a text field or a list keeps its keys.
const takesKeys = (element) => element instanceof HTMLSelectElement || element instanceof HTMLTextAreaElement ||
  (element instanceof HTMLInputElement && !['checkbox', 'radio', 'button'].includes(element.type)) || element.isContentEditable;
document.addEventListener('keydown', (event) => {
  if (!editBox.checked) return;
  const key = event.key.toLowerCase();
  if (event.ctrlKey || event.metaKey) {
    const command = { z: event.shiftKey ? '/api/redo' : '/api/undo', y: '/api/redo', s: '/api/save' }[key];
    if (!command || (key !== 's' && takesKeys(event.target))) return;
    event.preventDefault();  // Ctrl+S saves the panel file, never the page
    sendEdit(command);
    return;
  }
  if (takesKeys(event.target)) return;
  const action = kKeys[event.key];
  if (!action) return;
  event.preventDefault();
  action(event.shiftKey ? 10 : 1);
});
