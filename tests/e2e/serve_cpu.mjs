// How much of a core panelhost serve takes with one page open on the running
// demo panel: the server's own CPU time (/proc/PID/stat) over a stretch of
// wall time, with the page in headless chromium as in the browser test.
//   node tests/e2e/serve_cpu.mjs [--seconds N] [--engines]
// --engines starts all four engines first (battery, magnetos, starters), so
// that their needles move; without it the aircraft stands cold and dark.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const panelhost = process.env.PANELHOST || path.join(root, 'build/native/bin/panelhost');
const argument = (name) => process.argv.indexOf(name);
const seconds = argument('--seconds') > 0 ? Number(process.argv[argument('--seconds') + 1]) : 30;
const engines = argument('--engines') > 0;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The process's user and system time so far, in seconds.
function cpuSeconds(pid) {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  const ticksPerSecond = 100;  // USER_HZ, the same on every Linux this runs on
  return (Number(fields[11]) + Number(fields[12])) / ticksPerSecond;
}

async function main() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'serve-cpu-'));
  fs.cpSync(path.join(path.dirname(panelhost), '../panels/demo'), folder, { recursive: true });
  const server = spawn(panelhost, ['serve', '--port', '0', '--panel', path.join(folder, 'panel', 'panel.cfg')],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  let browser;
  try {
    const address = await new Promise((resolve, reject) => {
      let output = '';
      server.stdout.on('data', (chunk) => {
        output += chunk;
        const found = output.match(/open (http:\/\/127\.0\.0\.1:\d+\/)/);
        if (found) resolve(found[1]);
      });
      server.on('exit', (code) => reject(new Error(`panelhost serve exited (${code}): ${output}`)));
    });
    browser = await chromium.launch({
      executablePath: '/usr/bin/chromium',
      args: ['--headless=new', '--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage', '--disable-background-networking'],
    });
    const page = await browser.newPage({ viewport: { width: 1640, height: 880 } });
    await page.goto(address);
    const post = (target) => page.evaluate((t) => fetch(t, { method: 'POST' }).then((r) => r.status), target);
    // A point of a gauge, in the gauge's own pixels, as picture pixels.
    const at = async (name, gx, gy) => {
      const { gauges } = await (await fetch(`${address}api/layout`)).json();
      const g = gauges.find((found) => found.name === name);
      if (!g) throw new Error(`${name} is not shown`);
      return `x=${g.x + (gx + 0.5) * g.width / g.native_width}&y=${g.y + (gy + 0.5) * g.height / g.native_height}`;
    };
    if (engines) {
      await post('/api/window?index=1&visible=1');
      await sleep(500);
      await post(`/api/click?${await at('switchbank!battery', 30, 45)}`);
      await post('/api/window?index=1&visible=0');
      for (let engine = 1; engine <= 4; ++engine) {
        const keys = `ignitionkeys!engine${engine}`;
        await post(`/api/click?${await at(keys, 20, 130)}`);  // left magneto
        await sleep(150);
        await post(`/api/click?${await at(keys, 60, 130)}`);  // right magneto
        await sleep(150);
        await post(`/api/press?${await at(keys, 40, 40)}`);  // the starter, held and renewed
        for (let i = 0; i < 6; ++i) {
          await sleep(500);
          await post('/api/hold');
        }
        await post('/api/release');
      }
    }
    await sleep(5000);  // settled: the page has its pictures, the engines run
    console.log(`measuring panelhost serve (pid ${server.pid}) for ${seconds} s`);
    const state = await (await fetch(`${address}api/state`)).json();
    const started = cpuSeconds(server.pid);
    const wall = performance.now();
    await sleep(seconds * 1000);
    const used = cpuSeconds(server.pid) - started;
    const share = used / ((performance.now() - wall) / 1000);
    const frames = (await (await fetch(`${address}api/state`)).json()).frame - state.frame;
    console.log(`serve with one page open on the demo panel (${engines ? 'all four engines running' : 'cold and dark'}): ` +
      `${(share * 100).toFixed(1)}% of one core over ${seconds} s, ${(frames / seconds).toFixed(1)} pictures a second, ` +
      `load average ${os.loadavg()[0].toFixed(1)}`);
  } finally {
    if (browser) await browser.close();
    server.kill('SIGTERM');
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(`serve_cpu: ${error.message}`);
  process.exit(1);
});
