// The twin's saves against the native renderer's: each kind of name is run
// through both programs, each in a folder of its own, and what they leave
// is compared: the exit status, the messages, what the shell's redirections
// got, and every entry of the folder (kind, mode, links, owner, bytes).
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { native, out, tempDir } from './harness.mjs';

const twin = path.join(out, 'soramika-render.mjs');
const root = process.getuid() === 0;
const A = '--seed 5 --size 64x40';

// A bash script in the folder with `r` the program; standard error goes to
// the file err. {status, err, out}.
function runScript(program, script, cwd) {
  const r = program === 'native' ? `"${native}" "$@"` : `"${process.execPath}" "${twin}" "$@"`;
  const all = `set -o pipefail; r() { ${r}; }; A='${A}'; { ${script}; } 2> err`;
  const result = spawnSync('/bin/bash', ['-c', all], { cwd, timeout: 60000, stdio: ['ignore', 'pipe', 'pipe'] });
  return { status: result.status ?? `signal ${result.signal}`, out: result.stdout.toString('latin1') };
}

// Every entry under dir, mounts too: what a save may change.
function entries(dir, prefix = '') {
  const lines = [];
  for (const name of fs.readdirSync(dir).sort()) {
    const full = path.join(dir, name);
    const st = fs.lstatSync(full);
    const what = st.isSymbolicLink()
      ? `link ${fs.readlinkSync(full)}`
      : st.isFile()
        ? `file ${crypto.createHash('sha256').update(fs.readFileSync(full)).digest('hex').slice(0, 16)}`
        : st.isDirectory()
          ? 'folder'
          : st.isFIFO()
            ? 'fifo'
            : st.isCharacterDevice()
              ? `device ${st.rdev}`
              : 'other';
    const mode = st.isSymbolicLink() ? '' : (st.mode & 0o7777).toString(8);
    lines.push(`${prefix}${name} ${what} ${mode} ${st.nlink} ${st.uid}:${st.gid} ${st.size}`);
    if (st.isDirectory()) lines.push(...entries(full, `${prefix}${name}/`));
  }
  return lines;
}

// The folder's mounts, innermost first.
function mountsUnder(dir) {
  return fs
    .readFileSync('/proc/self/mounts', 'utf8')
    .split('\n')
    .map((line) => line.split(' ')[1])
    .filter((point) => point && point.startsWith(dir + '/'))
    .reverse();
}

// script: run with `r` the program and $A the picture's options. Some need
// root (mounts, device nodes, another's file), some an ordinary user (the
// permission bits that do not stop root). expect: the status both give.
const cases = [
  { name: 'a new name', script: 'r $A -o new.bmp', expect: 0 },
  { name: 'an existing file keeps its mode', script: 'printf old > old.bmp; chmod 604 old.bmp; r $A -o old.bmp', expect: 0 },
  { name: 'a name of 253 bytes', script: `printf old > ${'ア'.repeat(83)}.bmp; r $A -o ${'ア'.repeat(83)}.bmp`, expect: 0 },
  { name: 'a symbolic link', script: 'printf old > real.bmp; ln -s real.bmp link.bmp; r $A -o link.bmp', expect: 0 },
  { name: 'a dangling link', script: 'ln -s made.bmp dangling; r $A -o dangling', expect: 0 },
  { name: 'a dangling link into a missing folder', script: 'ln -s no/made.bmp dangling; r $A -o dangling', expect: 1 },
  { name: 'a loop of links', script: 'ln -s a b; ln -s b a; r $A -o a', expect: 1 },
  ...[40, 41].map((n) => ({
    name: `a chain of ${n} links`,
    script: `printf old > l0; for i in $(seq 1 ${n}); do ln -s l$((i - 1)) l$i; done; r $A -o l${n}`,
    expect: n === 40 ? 0 : 1,
  })),
  { name: 'a file with two links', script: 'printf old > a.bmp; ln a.bmp b.bmp; r $A -o b.bmp', expect: 0 },
  { name: '>> through /dev/stdout', script: 'printf old > log; r $A -o /dev/stdout >> log', expect: 0 },
  { name: '>> through -', script: 'printf old > log; r $A -o - >> log', expect: 0 },
  { name: '>> through /proc/self/fd/N', script: 'printf old > log; r $A -o /proc/self/fd/3 3>> log', expect: 0 },
  { name: '/dev/fd/1 between other writes', script: '( echo HEAD; r $A -o /dev/fd/1; echo TAIL ) > f', expect: 0 },
  {
    name: 'a descriptor open to read and write is not cut',
    script: "head -c 10000 /dev/zero | tr '\\0' z > rw; r $A -o /dev/stdout 1<> rw",
    expect: 0,
  },
  { name: 'a descriptor open to read only', script: 'printf old > in; r $A -o /proc/self/fd/0 < in', expect: 1 },
  { name: 'a pipe whose reader leaves', script: 'r --seed 5 -o /dev/stdout | head -c 10 > h', expect: 141 },
  {
    name: 'a FIFO with a reader',
    // The shell holds the FIFO open until the reader has opened it.
    script:
      'mkfifo fifo; exec 3<> fifo; cat fifo 3>&- > got & ' +
      'until readlink /proc/$!/fd/3 | grep -q /fifo; do sleep 0.01; done; ' +
      'r $A -o fifo 3>&-; exec 3>&-; wait',
    expect: 0,
  },
  { name: 'a FIFO without a reader', script: 'mkfifo fifo; r $A -o fifo', expect: 1 },
  {
    name: 'a socket with a listener',
    script:
      `"${process.execPath}" -e "const s = require('net').createServer((c) => { ` +
      `c.pipe(require('fs').createWriteStream('got')); c.on('end', () => s.close()); }).listen('sock')" & ` +
      'until [ -S sock ]; do sleep 0.01; done; r $A -o sock; wait',
    expect: 0,
  },
  {
    name: 'a socket nobody listens on',
    script: `"${process.execPath}" -e "require('net').createServer().listen('sock', () => process.exit())"; r $A -o sock`,
    expect: 1,
  },
  {
    name: 'a link to a link in another folder',
    script: 'mkdir sub; printf old > sub/real.bmp; ln -s real.bmp sub/inner; ln -s sub/inner outer; r $A -o outer',
    expect: 0,
  },
  { name: 'a missing folder', script: 'r $A -o no/such/x.bmp', expect: 1 },
  { name: 'a name that is a folder', script: 'mkdir d; r $A -o d', expect: 1 },
  {
    name: 'a full disk keeps the old picture whole',
    needs: 'root',
    script: 'mkdir full; mount -t tmpfs -o size=1m tmpfs full; r --seed 9 -o full/w.bmp; r --seed 5 -o full/w.bmp',
    expect: 1,
  },
  {
    name: 'a full disk and a new name',
    needs: 'root',
    script: 'mkdir full; mount -t tmpfs -o size=1m tmpfs full; r --seed 9 -o full/a.bmp; r --seed 5 -o full/b.bmp',
    expect: 1,
  },
  { name: 'a device that is always full', needs: 'root', script: 'mknod full c 1 7; r $A -o full', expect: 1 },
  { name: 'a device that takes everything', needs: 'root', script: 'mknod null c 1 3; r $A -o null', expect: 0 },
  {
    name: "another user's file keeps its owner",
    needs: 'root',
    script: 'printf old > theirs.bmp; chown 1234:2345 theirs.bmp; chmod 2640 theirs.bmp; r $A -o theirs.bmp',
    expect: 0,
  },
  {
    name: 'a folder that cannot be written: a new name',
    needs: 'user',
    script: 'mkdir ro; chmod 555 ro; r $A -o ro/new.bmp; s=$?; chmod 755 ro; exit $s',
    expect: 1,
  },
  {
    name: 'a folder that cannot be written: a file is rewritten in place',
    needs: 'user',
    script: 'mkdir ro; printf old > ro/old.bmp; chmod 555 ro; r $A -o ro/old.bmp; s=$?; chmod 755 ro; exit $s',
    expect: 0,
  },
  { name: 'a read-only file', needs: 'user', script: 'printf old > old.bmp; chmod 444 old.bmp; r $A -o old.bmp', expect: 1 },
];

for (const { name, script, needs, expect } of cases) {
  const skip = (needs === 'root' && !root) || (needs === 'user' && root) ? `needs ${needs}` : false;
  test(`saves: ${name}`, { skip }, () => {
    const folders = { native: tempDir('save-native'), twin: tempDir('save-twin') };
    try {
      const seen = {};
      for (const program of ['native', 'twin']) {
        const dir = folders[program];
        const result = runScript(program, script, dir);
        const err = fs.readFileSync(path.join(dir, 'err'), 'utf8');
        fs.rmSync(path.join(dir, 'err'));
        seen[program] = { ...result, err, entries: entries(dir) };
        for (const point of mountsUnder(dir)) spawnSync('umount', ['-l', point]);
      }
      assert.equal(seen.native.status, expect, seen.native.err);
      assert.deepEqual(seen.twin, seen.native);
      // No temporary is left in either.
      assert.ok(!seen.twin.entries.some((line) => /(^|\/)\.[^ ]*\.[A-Za-z0-9]{6} /.test(line)));
    } finally {
      for (const dir of Object.values(folders)) {
        for (const point of mountsUnder(dir)) spawnSync('umount', ['-l', point]);
        fs.rmSync(dir, { recursive: true, force: true });
      }
    }
  });
}

// The writer by itself, where the renderer's free-space check does not see
// what is coming: a disk that fills up during the save.
const { openSave } = await import(path.join(out, 'file-writer.mjs'));

test('saves: a disk that fills up leaves the old file whole and no temporary', { skip: !root && 'needs root' }, async () => {
  const dir = tempDir('save-full');
  const full = path.join(dir, 'full');
  fs.mkdirSync(full);
  try {
    assert.equal(spawnSync('mount', ['-t', 'tmpfs', '-o', 'size=1m', 'tmpfs', full]).status, 0);
    // A replacement, a new name, and a file of two names rewritten in place.
    const old = Buffer.alloc(300000, 'o');
    fs.writeFileSync(path.join(full, 'old.bin'), old);
    fs.writeFileSync(path.join(full, 'a.bin'), old.subarray(0, 1000));
    fs.linkSync(path.join(full, 'a.bin'), path.join(full, 'b.bin'));
    for (const name of ['old.bin', 'new.bin', 'b.bin']) {
      const bytes = Buffer.alloc(900000, 'n');
      await assert.rejects(
        async () => {
          const save = await openSave(path.join(full, name));
          save.write(bytes);
          await save.commit();
        },
        { message: 'ストリームへの書き込みエラー (No space left on device).' },
        name,
      );
      assert.deepEqual(fs.readdirSync(full).sort(), ['a.bin', 'b.bin', 'old.bin']);
      assert.ok(fs.readFileSync(path.join(full, 'old.bin')).equals(old));
      assert.ok(fs.readFileSync(path.join(full, 'a.bin')).equals(old.subarray(0, 1000)));
    }
  } finally {
    spawnSync('umount', ['-l', full]);
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

// A stop signal while a file is replaced waits for the rename: the name
// then holds the whole new picture, no temporary stays, and the process
// ends by the signal.
test('saves: SIGTERM while a temporary is written leaves the whole picture', async () => {
  const dir = tempDir('save-signal');
  try {
    fs.writeFileSync(path.join(dir, 'big.bmp'), 'old');
    const args = [twin, '--seed', '3', '--size', '4000x4000', '-o', 'big.bmp'];
    const child = (await import('node:child_process')).spawn(process.execPath, args, { cwd: dir, stdio: 'ignore' });
    const ended = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
    let exited = false;
    ended.then(() => (exited = true));
    const writing = () =>
      fs.readdirSync(dir).some((name) => name.startsWith('.') && fs.statSync(path.join(dir, name), { throwIfNoEntry: false })?.size > 0);
    const started = Date.now();
    while (!exited && !writing() && Date.now() - started < 60000) await new Promise((r) => setImmediate(r));
    const caught = !exited && writing();
    child.kill('SIGTERM');
    const { signal } = await ended;
    assert.deepEqual(fs.readdirSync(dir), ['big.bmp']);
    if (caught) {
      assert.equal(signal, 'SIGTERM');
      assert.equal(fs.statSync(path.join(dir, 'big.bmp')).size, 54 + 4000 * 4000 * 3);
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

// A save that waits for a reader that never reads ends at once by SIGINT.
test('saves: SIGINT while a FIFO\'s reader sleeps ends the twin', async () => {
  const dir = tempDir('save-stall');
  const { spawn } = await import('node:child_process');
  const reader = spawn('/bin/bash', ['-c', 'mkfifo fifo && exec sleep 60 < fifo'], { cwd: dir, stdio: 'ignore' });
  try {
    while (!fs.existsSync(path.join(dir, 'fifo'))) await new Promise((r) => setTimeout(r, 10));
    const child = spawn(process.execPath, [twin, '--seed', '3', '-o', 'fifo'], { cwd: dir, stdio: ['ignore', 'ignore', 'pipe'] });
    let err = '';
    child.stderr.on('data', (data) => (err += data));
    const ended = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
    // Once it has the FIFO open, the picture soon fills its buffer.
    const opened = () =>
      fs.readdirSync(`/proc/${child.pid}/fd`).some((fd) => {
        try {
          return fs.readlinkSync(`/proc/${child.pid}/fd/${fd}`) === path.join(dir, 'fifo');
        } catch {
          return false;
        }
      });
    const started = Date.now();
    while (child.exitCode === null && !opened() && Date.now() - started < 30000) await new Promise((r) => setTimeout(r, 10));
    await new Promise((r) => setTimeout(r, 500));
    const asked = Date.now();
    child.kill('SIGINT');
    assert.deepEqual(await ended, { code: null, signal: 'SIGINT' }, err);
    assert.ok(Date.now() - asked < 5000);
    assert.deepEqual(fs.readdirSync(dir), ['fifo']);
  } finally {
    reader.kill();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
