// The live panel page: the server pushes each new picture (or the part of it
// that changed) and each change of its state as answers to requests it holds
// until then; the page sends the pointer's presses, releases and hovering in
// picture pixels.
'use strict';

const picture = document.getElementById('panel');
const tooltip = document.getElementById('tooltip');
const zoomSelect = document.getElementById('zoom');
const nightBox = document.getElementById('night');
const outlineBox = document.getElementById('outline');
const windowsBox = document.getElementById('windows');
const texturesBox = document.getElementById('textures');
const eventsList = document.getElementById('events');
const statusText = document.getElementById('status');
const pointerText = document.getElementById('pointer');

const canvas = picture.getContext('2d');
// `instance` is the server's the numbers were seen from: a restarted serve counts anew.
const shown = { frame: 0, width: 0, height: 0, windowsKey: '', lastEventSerial: 0, version: 0, instance: null, pictureInstance: null };
let zoom = 1;
let pointer = null;  // the last pointer position over the picture, in picture pixels
let buttonHeld = false;

// Pointer actions reach the server in the order they happened.
let actions = Promise.resolve();
let actionsStarted = 0;
let actionsDone = 0;
function act(path) {
  ++actionsStarted;
  actions = actions.then(() => fetch(path, { method: 'POST' })).then((r) => r.ok ? r.json() : null).catch(() => null)
    .finally(() => { ++actionsDone; });
  return actions;
}

// As act(), with a refusal's reason handed back for the page to show.
function actOrRefusal(path) {
  ++actionsStarted;
  actions = actions.then(() => fetch(path, { method: 'POST' }))
    .then(async (r) => (r.ok ? { answer: await r.json() } : { refusal: (await r.text()).trim() }))
    .catch(() => ({ refusal: 'the server did not answer' }))
    .finally(() => { ++actionsDone; });
  return actions;
}

function picturePoint(event) {
  const box = picture.getBoundingClientRect();
  const x = (event.clientX - box.left) * (shown.width / box.width);
  const y = (event.clientY - box.top) * (shown.height / box.height);
  return { x: Math.round(x * 100) / 100, y: Math.round(y * 100) / 100, clientX: event.clientX - box.left, clientY: event.clientY - box.top };
}

function query(point) { return `x=${point.x}&y=${point.y}`; }

function applyZoom() {
  if (shown.width) picture.style.width = `${shown.width * zoom}px`;
}

// Shows the next picture once the server has one: the whole of it, or the
// parts that changed since the one shown.
async function showNextFrame() {
  const response = await fetch(`/panel.png?after=${shown.frame}&wait=1&part=1`);
  const parts = response.headers.get('X-Parts');
  const instance = response.headers.get('X-Instance');
  if (instance !== shown.pictureInstance) {
    // Another server: the frame asked after is not its own, so its parts or
    // its "nothing new" do not fit the picture shown. Ask for a whole one.
    const first = shown.pictureInstance === null;
    shown.pictureInstance = instance;
    if (!first && (parts || response.status === 204)) {
      shown.frame = 0;
      return;
    }
  }
  if (response.status === 204) return;
  if (!response.ok) throw new Error(`picture: ${response.status}`);
  const frame = Number(response.headers.get('X-Frame'));
  const [width, height] = response.headers.get('X-Size').split(',').map(Number);
  const bitmap = await createImageBitmap(await response.blob());
  if (parts) {
    // The changed parts come one under another in one picture.
    let sheetY = 0;
    for (const part of parts.split(';')) {
      const [x, y, width, height] = part.split(',').map(Number);
      canvas.drawImage(bitmap, 0, sheetY, width, height, x, y, width, height);
      sheetY += height;
    }
  } else {
    if (width !== shown.width || height !== shown.height) {
      picture.width = shown.width = width;
      picture.height = shown.height = height;
      applyZoom();
    }
    canvas.drawImage(bitmap, 0, 0);
  }
  bitmap.close();
  shown.frame = frame;
  picture.dataset.frame = String(frame);
  document.dispatchEvent(new CustomEvent('panelframe'));
}

async function pictureLoop() {
  for (;;) {
    try {
      await showNextFrame();
    } catch (error) {
      lost(error);
      await new Promise((resolve) => setTimeout(resolve, 500));
    }
  }
}

function lost(error) {
  statusText.textContent = `server lost (${error.message}), retrying`;
  statusText.className = 'lost';
}

// Every 2D window and every virtual-cockpit texture (by its texture's name), ticked when shown.
function showWindows(windows) {
  const key = JSON.stringify(windows);
  if (key === shown.windowsKey) return;
  shown.windowsKey = key;
  for (const box of [windowsBox, texturesBox]) box.querySelectorAll('label').forEach((label) => label.remove());
  for (const w of windows) {
    const label = document.createElement('label');
    const box = document.createElement('input');
    box.type = 'checkbox';
    box.checked = w.visible;
    box.dataset[w.vcockpit ? 'vcockpit' : 'window'] = String(w.index);
    const which = w.vcockpit ? `vcockpit=${w.index}` : `index=${w.index}`;
    box.addEventListener('change', () => act(`/api/window?${which}&visible=${box.checked ? 1 : 0}`));
    label.append(box, ` ${w.title || `Window ${w.index}`}`);
    (w.vcockpit ? texturesBox : windowsBox).append(label);
  }
  texturesBox.hidden = !windows.some((w) => w.vcockpit);
}

// "window 2", "texture [VCockpit01]": a section of the layout, as the page names it.
function sectionName(w) { return w.vcockpit ? `texture [VCockpit${String(w.index).padStart(2, '0')}]` : `window ${w.index}`; }

// What the panel file's reader warned about, and why a reload kept the panel as it was.
let problemsKey = '';
function showProblems(panel) {
  const key = JSON.stringify([panel.error, panel.warnings]);
  if (key === problemsKey) return;
  problemsKey = key;
  document.getElementById('problems').hidden = !panel.error && panel.warnings.length === 0;
  document.getElementById('loaderror').textContent = panel.error;
  document.getElementById('warnings').replaceChildren(...panel.warnings.map((w) => {
    const item = document.createElement('li');
    item.textContent = `${w.file.split('/').pop()}:${w.line}: ${w.message}`;
    return item;
  }));
}

function showEvents(events) {
  const newest = events.length ? events[0].serial : 0;
  if (newest === shown.lastEventSerial) return;
  const previous = shown.lastEventSerial;
  shown.lastEventSerial = newest;
  eventsList.replaceChildren(...events.map((e) => {
    const item = document.createElement('li');
    item.textContent = `${e.id}  value ${e.value}${e.count > 1 ? ` x${e.count}` : ''}`;
    if (e.what) {
      const what = document.createElement('span');
      what.className = 'what';
      what.textContent = e.what;
      item.append(document.createElement('br'), what);
    }
    item.value = e.serial;
    if (e.serial > previous) item.className = 'fresh';
    return item;
  }));
}

// Where the windows and gauges are in the picture, asked again when it changes shape.
let layout = { gauges: [], windows: [] };
let layoutKey = '';
async function refreshLayout() {
  layout = await (await fetch('/api/layout')).json();
  document.dispatchEvent(new CustomEvent('panellayout'));
}

function windowAt(point) {
  for (let i = layout.windows.length - 1; i >= 0; --i) {  // the topmost first
    const w = layout.windows[i];
    if (point.x >= w.x && point.y >= w.y && point.x < w.x + w.width && point.y < w.y + w.height) return w;
  }
  return null;
}

// The footer: the gauge and its own pixel, and the point in the window's units.
function describePoint(point, answer) {
  const parts = [];
  if (answer && answer.gauge) parts.push(`${answer.gauge} pixel ${answer.gauge_x},${answer.gauge_y}`);
  const w = windowAt(point);
  if (w) {
    const ux = (point.x - w.x) / w.scale_x;
    const uy = (point.y - w.y) / w.scale_y;
    parts.push(`${sectionName(w)} at ${ux.toFixed(1)}, ${uy.toFixed(1)} units`);
  }
  parts.push(`picture ${Math.floor(point.x)},${Math.floor(point.y)}`);
  return parts.join(' · ');
}

async function refreshTooltip() {
  if (!pointer) return;
  const asked = pointer;
  const response = await fetch(`/api/tooltip?${query(asked)}`);
  if (!response.ok || pointer !== asked) return;
  const answer = await response.json();
  pointerText.textContent = describePoint(asked, answer);
  tooltip.hidden = !answer.tooltip;
  tooltip.textContent = answer.tooltip;
  tooltip.style.left = `${asked.clientX + 14}px`;
  tooltip.style.top = `${asked.clientY + 18}px`;
}

// The state as the server changes it: each answer comes when something changed
// (or after a second, for the update count).
let lastTooltipAt = 0;
async function stateLoop() {
  for (;;) {
    const settledBefore = actionsDone === actionsStarted ? actionsStarted : -1;
    try {
      const state = await (await fetch(`/api/state?after=${shown.version}`)).json();
      if (state.instance !== shown.instance) {
        // Another server (serve was started again): its events count anew.
        if (shown.instance !== null) shown.lastEventSerial = 0;
        shown.instance = state.instance;
      }
      shown.version = state.version;
      // A state asked for while the user's own change was still on its way
      // would undo the checkbox they just clicked: the next answer tells.
      if (settledBefore === actionsStarted) {
        nightBox.checked = state.night;
        outlineBox.checked = state.outline_mouse;
        showWindows(state.windows);
      }
      showEvents(state.events);
      const key = `${state.instance} ${state.width}x${state.height} ${shown.windowsKey} ${state.panel.version}`;
      if (key !== layoutKey) {
        layoutKey = key;
        await refreshLayout();
      }
      showProblems(state.panel);
      document.dispatchEvent(new CustomEvent('panelstate', { detail: state }));
      // What a tooltip says moves with the aircraft: ask again now and then.
      if (pointer && performance.now() - lastTooltipAt > 500) {
        lastTooltipAt = performance.now();
        await refreshTooltip();
      }
      statusText.textContent = `live, update ${state.ticks}`;
      statusText.className = '';
    } catch (error) {
      lost(error);
      await new Promise((resolve) => setTimeout(resolve, 500));
    }
  }
}

// The server lets go of a press it has not heard about for two seconds, so a
// page that vanished with the button down holds nothing: renew it meanwhile.
const kRenewMs = 500;
let renewTimer = null;
function letGo() {
  buttonHeld = false;
  clearInterval(renewTimer);
  act('/api/release');
}
picture.addEventListener('mousedown', (event) => {
  event.preventDefault();
  if (event.button !== 0) return;
  buttonHeld = true;
  act(`/api/press?${query(picturePoint(event))}`);
  clearInterval(renewTimer);
  renewTimer = setInterval(() => act('/api/hold'), kRenewMs);
});
window.addEventListener('mouseup', (event) => {
  if (event.button !== 0 || !buttonHeld) return;
  letGo();
});
window.addEventListener('blur', () => {
  if (buttonHeld) letGo();
});
// A page closed with the button down leaves nothing held.
window.addEventListener('pagehide', () => {
  if (buttonHeld) navigator.sendBeacon('/api/release');
});
picture.addEventListener('contextmenu', (event) => {
  event.preventDefault();
  act(`/api/click?${query(picturePoint(event))}&button=right`);
});

let hoverTimer = null;
picture.addEventListener('mousemove', (event) => {
  pointer = picturePoint(event);
  tooltip.style.left = `${pointer.clientX + 14}px`;
  tooltip.style.top = `${pointer.clientY + 18}px`;
  clearTimeout(hoverTimer);
  hoverTimer = setTimeout(() => {
    lastTooltipAt = performance.now();
    refreshTooltip();
  }, 60);
});
picture.addEventListener('mouseleave', () => {
  pointer = null;
  clearTimeout(hoverTimer);
  tooltip.hidden = true;
  pointerText.innerHTML = '&nbsp;';
});

zoomSelect.addEventListener('change', () => {
  zoom = Number(zoomSelect.value);
  applyZoom();
});
nightBox.addEventListener('change', () => act(`/api/night?on=${nightBox.checked ? 1 : 0}`));
outlineBox.addEventListener('change', () => act(`/api/outline?on=${outlineBox.checked ? 1 : 0}`));

// Recording: the server writes every pointer action and update down; Stop
// saves the script beside the panel file and hands its text back to download.
const recordButton = document.getElementById('record');
const recordedBox = document.getElementById('recorded');
const recordMessage = document.getElementById('recordmessage');
const downloadLink = document.getElementById('download');
function showRecording(on) {
  recordButton.textContent = on ? 'Stop' : 'Record';
  recordButton.classList.toggle('recording', on);
}
recordButton.addEventListener('click', async () => {
  const stopping = recordButton.textContent === 'Stop';
  recordButton.disabled = true;
  const { answer, refusal } = await actOrRefusal(stopping ? '/api/record/stop' : '/api/record/start');
  recordButton.disabled = false;
  if (refusal) {
    recordedBox.hidden = false;
    recordMessage.textContent = refusal;
    downloadLink.hidden = true;
    return;
  }
  showRecording(answer.recording);
  if (!stopping) return;
  recordedBox.hidden = false;
  recordMessage.textContent = (answer.path ? `saved as ${answer.path}` : `not saved: ${answer.save_error}`) +
    (answer.caveat ? ` (${answer.caveat})` : '');
  if (downloadLink.href) URL.revokeObjectURL(downloadLink.href);
  downloadLink.href = URL.createObjectURL(new Blob([answer.script], { type: 'text/plain' }));
  downloadLink.download = answer.name && answer.path ? answer.name : 'recorded.panel';
  downloadLink.textContent = `Download ${downloadLink.download}`;
  downloadLink.hidden = false;
});
document.addEventListener('panelstate', (event) => {
  if (!recordButton.disabled) showRecording(event.detail.recording);
});

pictureLoop();
stateLoop();
