// panelhost serve in a real browser: Debian's chromium, headless, driven the
// way a gauge author would use the page. Run by scripts/e2e after the build.
//   node tests/e2e/serve.test.mjs [--screenshot FILE.png]
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import { fileURLToPath } from 'node:url';
import path from 'node:path';
import { chromium } from 'playwright-core';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const panelhost = process.env.PANELHOST || path.join(root, 'build/native/bin/panelhost');
const screenshotIndex = process.argv.indexOf('--screenshot');
const screenshotPath = screenshotIndex > 0 ? process.argv[screenshotIndex + 1] : null;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function waitFor(what, check, timeoutMs = 10000) {
  const until = Date.now() + timeoutMs;
  let last;
  while (Date.now() < until) {
    last = await check();
    if (last) return last;
    await sleep(50);
  }
  throw new Error(`timed out waiting for ${what}`);
}

// Starts the server on `port` (0: a free one) and resolves with the address it prints.
function startServer(panel, port = 0) {
  const server = spawn(panelhost, ['serve', '--port', String(port), '--panel', panel], { stdio: ['ignore', 'pipe', 'inherit'] });
  const address = new Promise((resolve, reject) => {
    let output = '';
    server.stdout.on('data', (chunk) => {
      output += chunk;
      const found = output.match(/open (http:\/\/127\.0\.0\.1:\d+\/)/);
      if (found) resolve(found[1]);
    });
    server.on('exit', (code) => reject(new Error(`panelhost serve exited (${code}) before listening: ${output}`)));
    server.on('error', reject);
    setTimeout(() => reject(new Error('panelhost serve printed no address in 30 s')), 30000).unref();
  });
  return { server, address };
}

async function main() {
  // The demo aircraft's folder as the build puts it together (its background
  // drawn), copied: the page saves into it.
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'serve-e2e-'));
  fs.cpSync(path.join(path.dirname(panelhost), '../panels/demo'), folder, { recursive: true });
  const panelFile = path.join(folder, 'panel', 'panel.cfg');
  // A texture of the 3D cockpit besides the demo's windows: a radio whose
  // module this host lacks, and a gauge line spelled and spaced by hand.
  fs.appendFileSync(panelFile, '\n[VCockpit01]\nsize_mm=400,200\npixel_size=400,200\ntexture=$Demo_Radios\n' +
    'background_color=20,24,28\ngauge00=Radios!com1, 20, 20, 160, 60\ngauge01=Headtemp!dual_cht,  220,20,150\n', 'latin1');
  const original = fs.readFileSync(panelFile, 'latin1');
  let { server, address: addressPromise } = startServer(panelFile);
  let browser;
  const steps = [];
  let clickToPicture = null;
  try {
    const address = await addressPromise;
    browser = await chromium.launch({
      executablePath: '/usr/bin/chromium',
      args: ['--headless=new', '--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage', '--disable-background-networking'],
    });
    const page = await browser.newPage({ viewport: { width: 1640, height: 880 } });
    const pageErrors = [];
    page.on('pageerror', (error) => pageErrors.push(error.message));
    await page.goto(address);
    await waitFor('the first picture', () => page.evaluate(() => Number(document.getElementById('panel').dataset.frame) > 0));

    const gauges = async () => (await (await fetch(`${address}api/layout`)).json()).gauges;
    const gauge = async (name) => {
      const found = (await gauges()).find((g) => g.name === name);
      if (!found) throw new Error(`${name} is not on the page`);
      return found;
    };
    // A point of a gauge, in the gauge's own pixels, where the page shows it now.
    const onPage = async (name, gx, gy) => {
      const g = await gauge(name);
      const box = await page.locator('#panel').boundingBox();
      const natural = await page.evaluate(() => document.getElementById('panel').width);
      const zoom = box.width / natural;
      return {
        x: box.x + (g.x + (gx + 0.5) * g.width / g.native_width) * zoom,
        y: box.y + (g.y + (gy + 0.5) * g.height / g.native_height) * zoom,
      };
    };
    // The page's own pixels over a gauge: what the img element shows.
    const pixels = async (name) => {
      const g = await gauge(name);
      return page.evaluate(({ x, y, width, height }) => {
        const img = document.getElementById('panel');
        const canvas = document.createElement('canvas');
        canvas.width = Math.ceil(width);
        canvas.height = Math.ceil(height);
        const context = canvas.getContext('2d');
        context.drawImage(img, x, y, width, height, 0, 0, canvas.width, canvas.height);
        return Array.from(context.getImageData(0, 0, canvas.width, canvas.height).data);
      }, g);
    };
    const differing = (a, b) => {
      let n = 0;
      for (let i = 0; i < a.length; i += 4) n += a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2];
      return n;
    };
    const brightness = (p) => {
      let sum = 0;
      for (let i = 0; i < p.length; i += 4) sum += p[i] + p[i + 1] + p[i + 2];
      return sum / (p.length / 4);
    };
    const step = async (title, run) => {
      process.stdout.write(`  ${title} ... `);
      await run();
      steps.push(title);
      console.log('ok');
    };

    await step('the electrical panel window shows, and a click flips the battery switch', async () => {
      await page.getByLabel('Electrical Panel').check();
      await waitFor('the electrical panel in the picture', async () =>
        (await gauges()).some((g) => g.name === 'switchbank!battery') &&
        page.evaluate(() => document.getElementById('panel').width > 1330));
      const before = await pixels('switchbank!battery');
      const lever = await onPage('switchbank!battery', 30, 45);
      await page.mouse.click(lever.x, lever.y);
      await waitFor('the battery lever to flip', async () => differing(before, await pixels('switchbank!battery')) > 100);
    });

    // Click to picture: from the page's mousedown to the changed switch drawn
    // in the page, over many clicks spread across the update period. A figure
    // for BENCHMARKS.md, not a pass mark.
    await step('a click shows its switch flipped in the page; click-to-picture timed', async () => {
      const g = await gauge('switchbank!carb heat');
      const lever = await onPage('switchbank!carb heat', 30, 45);
      const times = [];
      for (let i = 0; i < 60; ++i) {
        await page.evaluate((g) => {
          const img = document.getElementById('panel');
          const region = () => img.getContext('2d').getImageData(Math.floor(g.x), Math.floor(g.y), Math.ceil(g.width), Math.ceil(g.height)).data;
          const before = region();
          window.clickToPicture = new Promise((resolve) => {
            let down = null;
            img.addEventListener('mousedown', () => { down = performance.now(); }, { capture: true, once: true });
            const onFrame = () => {
              if (down === null) return;
              const now = region();
              for (let k = 0; k < now.length; ++k) {
                if (now[k] !== before[k]) {
                  document.removeEventListener('panelframe', onFrame);
                  resolve(performance.now() - down);
                  return;
                }
              }
            };
            document.addEventListener('panelframe', onFrame);
          });
        }, g);
        await page.mouse.click(lever.x, lever.y);
        times.push(await page.evaluate(() => Promise.race([window.clickToPicture, new Promise((r) => setTimeout(() => r(null), 3000))])));
        if (times.at(-1) === null) throw new Error(`click ${i + 1}: the switch did not change in the page within 3 s`);
        await sleep(20 + ((i * 37) % 55));  // a different point of the update period each time
      }
      times.sort((a, b) => a - b);
      const at = (q) => times[Math.min(times.length - 1, Math.ceil(q * times.length) - 1)];
      clickToPicture = { median: at(0.5), p95: at(0.95), clicks: times.length };
    });

    await step('hovering a fuel gauge shows its gallons', async () => {
      const middle = await onPage('tankgauges!Left Main', 151, 151);
      await page.mouse.move(middle.x, middle.y);
      const text = await waitFor('the fuel tooltip', async () => {
        const tip = page.locator('#tooltip');
        return (await tip.isVisible()) && /Gallons/.test(await tip.textContent()) && tip.textContent();
      });
      if (!/Left Main/i.test(text)) throw new Error(`the tooltip names another tank: ${text}`);
      if (screenshotPath) await page.screenshot({ path: screenshotPath });
    });

    await page.selectOption('#zoom', '1.5');  // the rest at another zoom: the pointer maps through it
    await page.setViewportSize({ width: 2600, height: 1400 });

    await step('magnetos on and the starter held for three seconds turn engine 1 over', async () => {
      for (const x of [20, 60]) {  // left, then right magneto lever
        const lever = await onPage('ignitionkeys!engine1', x, 130);
        await page.mouse.click(lever.x, lever.y);
        await sleep(300);
      }
      const before = await pixels('tachometer!engine1');
      const starter = await onPage('ignitionkeys!engine1', 40, 40);
      await page.mouse.move(starter.x, starter.y);
      // Held past the two seconds after which the server lets go of a press
      // that is not renewed: the page renews it, so it keeps repeating.
      const newestStart = async () => {
        const state = await (await fetch(`${address}api/state`)).json();
        return Math.max(0, ...state.events.filter((e) => e.id === 66127).map((e) => e.serial));
      };
      await page.mouse.down();
      await sleep(2600);
      const late = await newestStart();
      await sleep(600);
      if (!(await newestStart() > late)) throw new Error('the held starter stopped repeating before the release');
      await page.mouse.up();
      await waitFor('the engine 1 RPM needle to move', async () => differing(before, await pixels('tachometer!engine1')) > 200);
      const listed = await page.locator('#events li').allTextContents();
      if (!listed.some((line) => line.startsWith('66127 '))) throw new Error(`no starter event listed: ${listed.slice(0, 5)}`);
    });

    await step('at night, the lighting click on a lit gauge brightens the panel', async () => {
      // The night picture, not just any newer one: a running engine moves needles every update.
      const day = brightness(await pixels('lubepress!oil_pressure'));
      await page.getByLabel('Night').check();
      await waitFor('the night picture', async () => brightness(await pixels('lubepress!oil_pressure')) < day * 0.7);
      const dark = brightness(await pixels('lubepress!oil_pressure'));
      const middle = await onPage('lubepress!oil_pressure', 150, 150);
      await page.mouse.click(middle.x, middle.y);
      await waitFor('the lit panel', async () => brightness(await pixels('lubepress!oil_pressure')) > dark * 1.5);
    });

    const linesOf = (text) => text.split(/\r?\n/);
    const differingLines = (a, b) => {
      const x = linesOf(a), y = linesOf(b);
      const lines = [];
      for (let i = 0; i < Math.max(x.length, y.length); ++i) if (x[i] !== y[i]) lines.push(i + 1);
      return lines;
    };
    // The middle of a gauge's outline in edit mode, and a corner handle of the selected one.
    const outline = async (name, where = null) => {
      const selector = where ? `#editlayer .gauge.selected .handle[data-corner="${where}"]` : `#editlayer .gauge[data-gauge="${name}"]`;
      // Outlines are drawn anew when the layout changes: ask until one stands.
      const box = await waitFor(`the outline ${selector}`, () => page.locator(selector).boundingBox().catch(() => null));
      return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    };
    const dragBy = async (from, dx, dy) => {
      await page.mouse.move(from.x, from.y);
      await page.mouse.down();
      await page.mouse.move(from.x + dx, from.y + dy, { steps: 6 });
      await page.mouse.up();
    };
    const placed = async (name) => (await gauge(name)).placed;

    const moved = 'tachometer!engine2', sized = 'lubepress!oil_pressure';
    let movedBefore, sizedBefore;
    await step('in edit mode a gauge is dragged and another sized, shown before it is saved', async () => {
      await page.getByLabel('Edit layout').check();
      await waitFor('the gauge outlines', () => page.locator('#editlayer .gauge').count());
      movedBefore = await gauge(moved);
      sizedBefore = await gauge(sized);
      await dragBy(await outline(moved), 33, 21);
      await waitFor('the moved gauge', async () => (await placed(moved)).x !== movedBefore.placed.x);
      const after = await placed(moved);
      if (after.y === movedBefore.placed.y) throw new Error('moved across but not down');
      await page.mouse.click((await outline(sized)).x, (await outline(sized)).y);
      await dragBy(await outline(sized, 'se'), 40, 0);
      await waitFor('the sized gauge', async () => (await placed(sized)).width !== sizedBefore.placed.width);
      if ((await placed(sized)).width <= (sizedBefore.placed.width ?? sizedBefore.units.width)) throw new Error('sized smaller');
      if (fs.readFileSync(panelFile, 'latin1') !== original) throw new Error('the file changed before Save');
    });

    await step('undo puts the size back, redo sizes it again', async () => {
      const sizedWidth = (await placed(sized)).width;
      await page.getByRole('button', { name: 'Undo' }).click();
      await waitFor('the size undone', async () => (await placed(sized)).width === sizedBefore.placed.width);
      await page.getByRole('button', { name: 'Redo' }).click();
      await waitFor('the size redone', async () => (await placed(sized)).width === sizedWidth);
    });

    await step('Save writes exactly those two lines; the rest of the file stays byte for byte', async () => {
      await waitFor('Save enabled', () => page.locator('#save').isEnabled());
      await page.getByRole('button', { name: 'Save' }).click();
      await waitFor('the saved message', async () => /saved/.test(await page.locator('#editmessage').textContent()));
      const saved = fs.readFileSync(panelFile, 'latin1');
      const lines = differingLines(original, saved);
      const expected = [movedBefore.line, sizedBefore.line].sort((a, b) => a - b);
      if (JSON.stringify(lines) !== JSON.stringify(expected)) {
        throw new Error(`lines ${lines} differ, not ${expected}`);
      }
      if (fs.readFileSync(`${panelFile}.bak`, 'latin1') !== original) throw new Error('the backup is not the original');
    });

    await step('a change to the file on disk shows in the page', async () => {
      const text = fs.readFileSync(panelFile, 'latin1');
      const at = linesOf(text)[movedBefore.line - 1];
      const edited = text.replace(at, at.replace(/,\s*(-?\d+)\s*,/, ', 5,'));
      fs.writeFileSync(`${panelFile}.new`, edited, 'latin1');
      fs.renameSync(`${panelFile}.new`, panelFile);
      await waitFor('the page to show the gauge at x 5', () =>
        page.evaluate((name) => layout.gauges.some((g) => g.name === name && g.placed && g.placed.x === 5), moved), 3000);
    });

    await step('a drag while the file changes on disk is refused, and the change on disk kept', async () => {
      const from = await outline(moved);
      await page.mouse.move(from.x, from.y);
      await page.mouse.down();
      await page.mouse.move(from.x + 20, from.y + 10, { steps: 4 });
      const text = fs.readFileSync(panelFile, 'latin1');
      const at = linesOf(text)[movedBefore.line - 1];
      const edited = text.replace(at, at.replace(/,\s*(-?\d+)\s*,/, ', 7,'));
      fs.writeFileSync(`${panelFile}.new`, edited, 'latin1');
      fs.renameSync(`${panelFile}.new`, panelFile);
      await waitFor('the page to show the gauge at x 7', () =>
        page.evaluate((name) => layout.gauges.some((g) => g.name === name && g.placed && g.placed.x === 7), moved), 3000);
      await page.mouse.move(from.x + 30, from.y + 15, { steps: 2 });
      await page.mouse.up();
      await waitFor('the refusal in the page', async () =>
        /was not moved: the panel changed while you dragged it/.test(await page.locator('#editmessage').textContent()));
      if ((await placed(moved)).x !== 7) throw new Error(`the drag wrote over the change on disk: x ${(await placed(moved)).x}`);
      if (await page.locator('#save').isEnabled()) throw new Error('Save is offered, as if the drag had changed the panel');
      if (fs.readFileSync(panelFile, 'latin1') !== edited) throw new Error('the file changed');
    });

    await step('a texture is listed by its name, unticked, and drawn once ticked', async () => {
      const box = page.getByLabel('$Demo_Radios');
      if (await box.isChecked()) throw new Error('the texture is shown before it is ticked');
      await page.getByLabel('Main Panel').uncheck();
      await page.getByLabel('Electrical Panel').uncheck();
      await box.check();
      await waitFor('the texture alone in the picture', async () =>
        (await gauges()).some((g) => g.vcockpit && g.name === 'Radios!com1') &&
        page.evaluate(() => document.getElementById('panel').width === 400));
    });

    const spelled = async () => (await gauges()).find((g) => g.vcockpit && g.module === 'Headtemp');
    await step('ticked with the mouse, "Edit layout" takes the keys at once; Ctrl+S saves, not the browser', async () => {
      await page.mouse.click((await outline((await spelled()).name)).x, (await outline((await spelled()).name)).y);
      await page.getByLabel('Edit layout').uncheck();
      await page.getByLabel('Edit layout').check();
      await page.evaluate(() => window.addEventListener('keydown', (e) => { window.lastKeyPrevented = e.defaultPrevented; }));
      await page.keyboard.press('ArrowDown');
      await waitFor('the arrow to move the gauge', async () => (await spelled()).placed.y === 21);
      await page.keyboard.press('Control+z');
      await waitFor('Ctrl+Z to undo it', async () => (await spelled()).placed.y === 20);
      await page.keyboard.press('Control+y');
      await waitFor('Ctrl+Y to redo it', async () => (await spelled()).placed.y === 21);
      await page.keyboard.press('Control+s');
      await waitFor('Ctrl+S to save', () => fs.readFileSync(panelFile, 'latin1').includes('gauge01=Headtemp!dual_cht,  220,21,150\n'));
      if (!(await page.evaluate(() => window.lastKeyPrevented))) throw new Error("Ctrl+S was left to the browser's own save");
    });

    await step('a missing module\'s box is moved, and dragged past the texture\'s edge the finding shows', async () => {
      const before = (await gauge('Radios!com1')).placed;
      await dragBy(await outline('Radios!com1'), 30, 15);
      await waitFor('the box moved', async () => (await placed('Radios!com1')).x > before.x);
      if (/Radios/.test(await page.locator('#findings').textContent())) throw new Error('a finding of the radio before the edge');
      await dragBy(await outline('Radios!com1'), 400, 0);
      await waitFor('the edge finding in the page', async () =>
        /gauge00 Radios!com1 .* reaches past its texture's edge \(400 x 200\)/.test(await page.locator('#findings').textContent()));
      if (!(await page.locator('#editlayer .gauge.finding').count())) throw new Error('the box is not marked');
    });

    // Its versions count from the start again: the page must take them
    // rather than refuse every edit as made on a stale panel.
    await step('serve started again under the open page: the page follows it, and an edit is taken', async () => {
      const exited = new Promise((resolve) => server.once('exit', resolve));
      server.kill('SIGINT');
      await exited;
      ({ server, address: addressPromise } = startServer(panelFile, Number(new URL(address).port)));
      if (await addressPromise !== address) throw new Error(`started again at ${await addressPromise}, not ${address}`);
      const served = async () => JSON.stringify((await gauge(moved)).placed);
      await waitFor('the page to show the new server\'s layout', async () =>
        (await page.evaluate((name) => JSON.stringify((layout.gauges.find((g) => g.name === name) || {}).placed), moved)) ===
          (await served().catch(() => null)));
      // The layout comes a moment before the new version reaches the editor:
      // an edit then may still be refused, the next ones not.
      const before = await placed(moved);
      let taken = false;
      for (let tries = 0; tries < 3 && !taken; ++tries) {
        await dragBy(await outline(moved), 24, 0);
        taken = await waitFor('the edit taken', async () => (await placed(moved)).x !== before.x, 3000).catch(() => false);
      }
      if (!taken) throw new Error(`no edit was taken: ${await page.locator('#editmessage').textContent()}`);
    });

    // A fresh server, cold and dark, so the start is the whole recording.
    await step('a start recorded in the page is saved beside the panel and passes panelhost run', async () => {
      const second = fs.mkdtempSync(path.join(os.tmpdir(), 'serve-e2e-record-'));
      fs.cpSync(folder, second, { recursive: true });
      fs.writeFileSync(path.join(second, 'panel', 'panel.cfg'), original, 'latin1');
      const recording = startServer(path.join(second, 'panel', 'panel.cfg'));
      try {
        const at = await recording.address;
        const fresh = await browser.newPage({ viewport: { width: 1640, height: 880 } });
        fresh.on('pageerror', (error) => pageErrors.push(error.message));
        await fresh.goto(at);
        await fresh.getByLabel('Electrical Panel').check();
        const placed = async (name) => {
          const found = await waitFor(`${name} on the page`, async () =>
            (await (await fetch(`${at}api/layout`)).json()).gauges.find((g) => g.name === name));
          const box = await fresh.locator('#panel').boundingBox();
          const natural = await fresh.evaluate(() => document.getElementById('panel').width);
          return (gx, gy) => ({
            x: box.x + (found.x + (gx + 0.5) * found.width / found.native_width) * box.width / natural,
            y: box.y + (found.y + (gy + 0.5) * found.height / found.native_height) * box.width / natural,
          });
        };
        // Where the gauges are once the second window is in the picture, not before.
        await waitFor('the whole picture', () => fresh.evaluate(() => document.getElementById('panel').width > 1330));
        const battery = await placed('switchbank!battery');
        const keys = await placed('ignitionkeys!engine1');
        await fresh.click('#record');
        await waitFor('the Stop button', async () => (await fresh.locator('#record').textContent()) === 'Stop');
        for (const point of [battery(30, 45), keys(20, 130), keys(60, 130)]) {  // battery, left and right magnetos
          await fresh.mouse.click(point.x, point.y);
          await sleep(300);
        }
        const starter = keys(40, 40);
        await fresh.mouse.move(starter.x, starter.y);
        await fresh.mouse.down();
        await sleep(1500);
        await fresh.mouse.up();
        await sleep(500);
        await fresh.click('#record');
        const message = await waitFor('the saved script', async () => {
          const text = await fresh.locator('#recordmessage').textContent();
          return /saved as/.test(text) && text;
        });
        const saved = message.replace(/^saved as /, '').replace(/ \(.*$/, '');
        if (path.dirname(saved) !== path.join(second, 'panel')) throw new Error(`saved elsewhere: ${saved}`);
        if (!/^recorded-\d{8}-\d{6}\.panel$/.test(path.basename(saved))) throw new Error(`named ${saved}`);
        if (await fresh.locator('#download').getAttribute('download') !== path.basename(saved)) throw new Error('no download offered');
        const script = fs.readFileSync(saved, 'utf8');
        // A page click is a press and a release: a click, or a hold of an update when the clock ticked between.
        for (const line of [/\n(click|hold) switchbank!battery \d+ \d+/, /\nhold ignitionkeys!engine1 \d+ \d+ [1-9]\d\n/,
          /\nexpect reading tachometer!engine1 2 /, / 66127:0/]) {
          if (!line.test(script)) throw new Error(`the script lacks ${line}:\n${script}`);
        }
        const replay = spawnSync(panelhost, ['run', saved], { encoding: 'utf8' });
        if (replay.status !== 0) throw new Error(`panelhost run failed (${replay.status}): ${replay.stderr}${replay.stdout}\n${script}`);
        await fresh.close();
      } finally {
        recording.server.kill('SIGTERM');
        fs.rmSync(second, { recursive: true, force: true });
      }
    });

    if (pageErrors.length) throw new Error(`the page threw: ${pageErrors.join('; ')}`);
    console.log(`serve e2e: all ${steps.length} checks passed`);
    if (clickToPicture) {
      const ms = (v) => v.toFixed(1);
      console.log(`click to picture over ${clickToPicture.clicks} clicks: median ${ms(clickToPicture.median)} ms, 95th percentile ${ms(clickToPicture.p95)} ms`);
    }
  } finally {
    if (browser) await browser.close();
    server.kill('SIGTERM');
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.log('FAILED');
  console.error(`serve e2e: ${error.message}`);
  process.exit(1);
});
