// The VS Code workbench in a Chromium page, driven as a person drives it (keyboard, mouse) and
// read from what it renders: the editor's lines and token colours, the status bar, the Problems
// panel, the token inspector, the hover and the suggest widget. Every wait polls with a generous
// limit and fails with what it saw last and a screenshot of that moment.
import { join } from 'node:path';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// JSON with the keys of every object in order, to compare values whatever order they were built in.
const canonical = (value) => JSON.stringify(value, (_, v) => (v && typeof v === 'object' && !Array.isArray(v)
  ? Object.fromEntries(Object.entries(v).sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0))) : v));

export class Workbench {
  constructor(page, { shots, timeoutMs }) {
    this.page = page;
    this.shots = shots;
    this.timeoutMs = timeoutMs;
    this.failures = 0;
  }

  shot(name) {
    return this.page.screenshot({ path: join(this.shots, `${name}.png`) });
  }

  // Polls `probe` until it returns something other than undefined, null or false.
  async until(what, probe, timeoutMs = this.timeoutMs) {
    const end = Date.now() + timeoutMs;
    let last;
    for (;;) {
      try {
        last = await probe();
        if (last !== undefined && last !== null && last !== false) return last;
      } catch (e) {
        last = `(${e.message})`;
      }
      if (Date.now() > end) break;
      await sleep(250);
    }
    const name = `failed-${++this.failures}-${what.replace(/[^a-z0-9]+/gi, '-').slice(0, 60)}`;
    await this.shot(name).catch(() => {});
    const e = new Error(`timed out after ${timeoutMs / 1000} s waiting for ${what}; last seen: ` +
      `${JSON.stringify(last)}; notifications: ${JSON.stringify(await this.notifications())}; ` +
      `screenshot ${join(this.shots, name)}.png`);
    e.timedOut = true;
    throw e;
  }

  // Polls until `read` gives a value deep-equal to `expected`, and returns it.
  async untilEqual(what, read, expected, timeoutMs) {
    const wanted = canonical(expected);
    let last;
    try {
      return await this.until(what, async () => {
        last = await read();
        return canonical(last) === wanted ? last : false;
      }, timeoutMs);
    } catch (e) {
      e.message += `\nwanted: ${wanted}\nlast:   ${canonical(last)}`;
      throw e;
    }
  }

  notifications() {
    return this.page.$$eval('.notifications-toasts .notification-list-item-message', (e) => e.map((x) => x.textContent))
      .catch(() => []);
  }

  // A chord such as 'Control+Shift+M'.
  async press(chord) {
    const keys = chord.split('+');
    for (const k of keys.slice(0, -1)) await this.page.keyboard.down(k);
    await this.page.keyboard.press(keys.at(-1));
    for (const k of keys.slice(0, -1).reverse()) await this.page.keyboard.up(k);
  }

  type(text) {
    return this.page.keyboard.type(text, { delay: 20 });
  }

  async quickInput(chord, text) {
    await this.press(chord);
    await this.until('the quick input', () => this.page.evaluate(() => {
      const input = document.querySelector('.quick-input-widget input');
      return input && input.offsetParent !== null && document.activeElement === input;
    }));
    await this.type(text);
  }

  async openFile(name) {
    await this.quickInput('Control+P', name);
    await this.until(`${name} in quick open`, () => this.page.$$eval('.quick-input-list .monaco-list-row',
      (rows, n) => rows.some((r) => r.getAttribute('aria-label')?.startsWith(n)), name));
    await this.page.keyboard.press('Enter');
    await this.until(`${name} in the editor`, () => this.page.$eval('.tabs-container .tab.active',
      (tab, n) => tab.getAttribute('aria-label')?.startsWith(n), name));
  }

  // Runs a command of the palette by its full label.
  async command(label) {
    await this.quickInput('F1', label);
    await this.until(`"${label}" in the palette`, () => this.page.$$eval('.quick-input-list .monaco-list-row',
      (rows, l) => rows[0]?.getAttribute('aria-label')?.startsWith(l), label));
    await this.page.keyboard.press('Enter');
  }

  // The cursor's place (and the selection's length) in the status bar.
  selection() {
    return this.page.$eval('[id="status.editor.selection"]', (e) => {
      const m = /Ln (\d+), Col (\d+)(?: \((\d+) selected\))?/.exec(e.textContent);
      return m ? { line: Number(m[1]), column: Number(m[2]), selected: Number(m[3] || 0) } : null;
    });
  }

  // Moves the cursor to line and column (from 1, UTF-16 units) with Go to Line.
  async goTo(line, column) {
    await this.quickInput('Control+G', `${line}:${column}`);
    await this.page.keyboard.press('Enter');
    await this.untilEqual(`the cursor at ${line}:${column}`, () => this.selection(), { line, column, selected: 0 });
  }

  // The editor's text as it renders it (every line of a short file is on screen).
  editorText() {
    return this.page.$$eval('.editor-instance .view-lines .view-line', (lines) => lines
      .sort((a, b) => parseFloat(a.style.top) - parseFloat(b.style.top))
      .map((l) => l.textContent.replace(/\u00a0/g, ' '))
      .join('\n'));
  }

  // The place of the character at line and column (from 1) on screen, and its colour.
  character(line, column) {
    return this.page.$$eval('.editor-instance .view-lines .view-line', (lines, l, c) => {
      const row = lines.sort((a, b) => parseFloat(a.style.top) - parseFloat(b.style.top))[l - 1];
      const walker = document.createTreeWalker(row, NodeFilter.SHOW_TEXT);
      let left = c - 1;
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        if (left < node.length) {
          const range = document.createRange();
          range.setStart(node, left);
          range.setEnd(node, left + 1);
          const r = range.getBoundingClientRect();
          const rgb = getComputedStyle(node.parentElement).color.match(/\d+/g).slice(0, 3);
          return { x: r.x + r.width / 2, y: r.y + r.height / 2,
            colour: `#${rgb.map((v) => Number(v).toString(16).padStart(2, '0')).join('').toUpperCase()}` };
        }
        left -= node.length;
      }
      return null;
    }, line, column);
  }

  // The rows of the Problems panel: severity, message, code and place (from 1).
  problems() {
    return this.page.$$eval('.markers-panel .monaco-list-row', (rows) => rows.flatMap((row) => {
      const m = /^(Error|Warning|Info): (.*) at line (\d+) and character (\d+)\. generated by cexpr/s
        .exec(row.getAttribute('aria-label') || '');
      if (!m) return [];
      const code = row.querySelector('.marker-code')?.textContent.trim() ?? null;
      return [{ severity: m[1], line: Number(m[3]), message: m[2], code, start: Number(m[4]) }];
    }));
  }

  // Clicks the Problems panel's row for the problem at `line`:`start`; VS Code then selects the
  // problem's range in the editor, which the status bar shows.
  async rangeOf(problem) {
    const rows = await this.page.$$('.markers-panel .monaco-list-row');
    for (const row of rows) {
      const label = await row.evaluate((r) => r.getAttribute('aria-label') || '');
      if (label.includes(` at line ${problem.line} and character ${problem.start}.`)) {
        await row.click();
        return this.until(`the range of the problem at ${problem.line}:${problem.start}`, async () => {
          const s = await this.selection();
          return s && s.line === problem.line && s.column - s.selected === problem.start ? s : false;
        });
      }
    }
    throw new Error(`no row in the Problems panel for line ${problem.line}, character ${problem.start}`);
  }

  // The token inspector's table for the token at the cursor: its rows as [name, value] pairs;
  // `shot` names a screenshot of the inspector open.
  async inspect(shot) {
    await this.command('Developer: Inspect Editor Tokens and Scopes');
    const rows = await this.until('the token inspector', () => this.page.$$eval('.token-inspect-widget tr',
      (trs) => (trs.length ? trs.map((tr) => [...tr.children].map((td) => td.innerText.trim())) : false)));
    if (shot) await this.shot(shot);
    await this.page.keyboard.press('Escape');
    return rows;
  }

  // Moves the mouse over the character at line:column and returns the paragraphs of the hover.
  async hover(line, column) {
    const at = await this.until(`the character at ${line}:${column}`, () => this.character(line, column));
    await this.moveAway();
    await this.until('no hover', () => this.page.$$eval('.monaco-hover:not(.hidden) .rendered-markdown',
      (e) => e.every((x) => x.offsetParent === null)));
    await this.page.mouse.move(at.x, at.y);
    return this.until(`a hover at ${line}:${column}`, () => this.page.$$eval('.monaco-hover:not(.hidden) .rendered-markdown',
      (e) => {
        const shown = e.filter((x) => x.offsetParent !== null).map((x) => [...x.querySelectorAll('p')].map((p) => p.textContent));
        return shown.length ? shown : false;
      }));
  }

  // Moves the mouse to the blank corner of the editor, below the text, where nothing hovers.
  async moveAway() {
    const box = await (await this.page.$('.editor-instance')).boundingBox();
    await this.page.mouse.move(box.x + box.width - 40, box.y + box.height - 20);
  }

  // The rows the suggest widget shows: label and kind, and how many the list holds in all.
  suggestions() {
    return this.page.$$eval('.suggest-widget.visible .monaco-list-row', (rows) => {
      if (!rows.length) return false;
      const sorted = rows.sort((a, b) => Number(a.getAttribute('aria-posinset')) - Number(b.getAttribute('aria-posinset')));
      return { total: Number(sorted[0].getAttribute('aria-setsize')),
        rows: sorted.map((r) => r.getAttribute('aria-label')) };
    });
  }
}
