// Saves a file as the renderer's writer does (README, "What a save does with
// the name"): a save changes what a file holds, never what its name is.
//
// - A new name, or a regular file with one link whose owner can be kept, in
//   a folder we may write: the bytes go to a temporary ".NAME.XXXXXX" in that
//   folder, which is flushed to the disk, given the old owner, group and mode
//   and renamed over the name only once everything is written. Node opens no
//   unnamed files and reads no extended attributes: the temporary always has
//   a name, and a replaced file's extended attributes are not carried over.
// - A symbolic link is followed to the name it points at (a dangling link
//   creates the file it names); the link stays.
// - A name that leads to one of the process's own open descriptors
//   (/dev/stdout, /dev/fd/N, /proc/self/fd/N) is written through that
//   descriptor at its offset, honouring O_APPEND: never reopened or cut.
// - A device, FIFO or socket is written to and never replaced; a FIFO
//   without a reader is refused at once, a reader that goes away is a write
//   error (EPIPE).
// - A regular file with more than one link, an owner we cannot give a new
//   file, or in a folder we may not write is rewritten in place: the new
//   bytes go after the old end first (reserving their space), then over the
//   start; a failure before that leaves the old file whole.
//
// Failures are SaveError, whose message is the renderer's text.
import fs from 'node:fs';
import net from 'node:net';

const { O_WRONLY, O_RDWR, O_CREAT, O_EXCL, O_NOCTTY, O_NONBLOCK, O_DIRECTORY, W_OK } = fs.constants;
const O_ACCMODE = 3;
const PROC_MAGIC = 0x9fa0;
const MAX_LINKS = 40; // as the kernel follows them
const NAME_MAX = 255;
const CHUNK = 1 << 20;

// The C library's words for the reasons a save fails.
const REASONS = {
  EACCES: 'Permission denied',
  EAGAIN: 'Resource temporarily unavailable',
  EBADF: 'Bad file descriptor',
  ECONNREFUSED: 'Connection refused',
  EDQUOT: 'Disk quota exceeded',
  EEXIST: 'File exists',
  EFBIG: 'File too large',
  EINVAL: 'Invalid argument',
  EIO: 'Input/output error',
  EISDIR: 'Is a directory',
  ELOOP: 'Too many levels of symbolic links',
  EMFILE: 'Too many open files',
  ENAMETOOLONG: 'File name too long',
  ENODEV: 'No such device',
  ENOENT: 'No such file or directory',
  ENOSPC: 'No space left on device',
  ENOTDIR: 'Not a directory',
  ENOTSUP: 'Operation not supported',
  ENXIO: 'No such device or address',
  EPERM: 'Operation not permitted',
  EPIPE: 'Broken pipe',
  EPROTOTYPE: 'Protocol wrong type for socket',
  EROFS: 'Read-only file system',
  ETXTBSY: 'Text file busy',
};

// A save that failed: kind 'create' (the name cannot be saved to) or
// 'write'; code is the system's reason ('ENOSPC').
export class SaveError extends Error {
  constructor(kind, name, code) {
    const reason = REASONS[code] ?? code;
    super(
      kind === 'create'
        ? `ファイル ${name} を作成できません (${reason}).`
        : `ストリームへの書き込みエラー (${reason}).`,
    );
    this.kind = kind;
    this.code = code;
  }
}

const codeOf = (error) => error?.code ?? 'EIO';

function folderOf(p) {
  const slash = p.lastIndexOf('/');
  if (slash < 0) return '.';
  return slash === 0 ? '/' : p.slice(0, slash);
}

const baseOf = (p) => p.slice(p.lastIndexOf('/') + 1);

const pause = new Int32Array(new SharedArrayBuffer(4));
// Waits a moment for a pipe or FIFO whose reader is slow to take more.
const waitForReader = () => Atomics.wait(pause, 0, 0, 2);

// Writes bytes at the descriptor's offset (or at position, when given),
// continuing short writes; a write of nothing counts as a full disk.
function writeAll(fd, bytes, position = null) {
  for (let at = 0; at < bytes.length; ) {
    let n;
    try {
      n = fs.writeSync(fd, bytes, at, Math.min(CHUNK, bytes.length - at), position === null ? null : position + at);
    } catch (error) {
      if (error.code === 'EAGAIN') {
        waitForReader();
        continue;
      }
      throw error;
    }
    if (n === 0) throw Object.assign(new Error('nothing written'), { code: 'ENOSPC' });
    at += n;
  }
}

function onProc(p) {
  try {
    return fs.statfsSync(folderOf(p)).type === PROC_MAGIC;
  } catch {
    return false;
  }
}

// The descriptor of this process that a name in /proc stands for
// (/proc/self/fd/N, /proc/PID/fd/N, /proc/thread-self/fd/N), or -1.
function ownDescriptor(p) {
  let folder, self;
  try {
    folder = fs.realpathSync.native(folderOf(p));
    self = fs.realpathSync.native('/proc/self');
  } catch {
    return -1;
  }
  const ours = folder === `${self}/fd` || new RegExp(`^${self}/task/[0-9]+/fd$`).test(folder);
  const base = baseOf(p);
  if (!ours || !/^[0-9]+$/.test(base)) return -1;
  const fd = Number(base);
  try {
    fs.fstatSync(fd);
    return fd;
  } catch {
    return -1;
  }
}

// The open flags of one of our descriptors, as /proc shows them.
function descriptorFlags(fd) {
  const info = fs.readFileSync(`/proc/self/fdinfo/${fd}`, 'latin1');
  const m = /^flags:\s*([0-7]+)$/m.exec(info);
  return m ? parseInt(m[1], 8) : O_RDWR;
}

// What a name leads to, following links one at a time so that a dangling
// link leads to the name it points at. A link in /proc names an open file
// (/dev/stdout leads to /proc/self/fd/1): one of our own descriptors, or
// another process's file left to the kernel. Throws the errno code.
function resolve(name) {
  let p = name;
  for (let links = 0; ; links++) {
    let st;
    try {
      st = fs.lstatSync(p);
    } catch (error) {
      if (error.code === 'ENOENT') return { path: p, exists: false };
      throw error;
    }
    if (!st.isSymbolicLink()) return { path: p, exists: true, st };
    if (links === MAX_LINKS) throw Object.assign(new Error('links'), { code: 'ELOOP' });
    if (onProc(p)) {
      const descriptor = ownDescriptor(p);
      st = descriptor >= 0 ? fs.fstatSync(descriptor) : fs.statSync(p);
      return { path: p, exists: true, open: true, descriptor, st };
    }
    const text = fs.readlinkSync(p);
    p = text.startsWith('/') ? text : `${folderOf(p)}/${text}`;
  }
}

// Six characters that differ from call to call.
function uniqueSuffix() {
  const digits = 'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789';
  let suffix = '';
  for (let i = 0; i < 6; i++) suffix += digits[Math.floor(Math.random() * digits.length)];
  return suffix;
}

function defaultMode() {
  return 0o666 & ~process.umask();
}

// Opens a save of name (or of the process's own descriptor fd, named name
// in messages) before anything is drawn: resolves the name and opens what
// the bytes go to. Throws SaveError.
export async function openSave(name, fd = -1) {
  const save = new FileSave(name);
  try {
    if (fd >= 0) save.openDescriptor(fd);
    else save.open();
    if (save.way === 'replace') await withStopSignalsHeld(() => save.probe());
    if (save.socket) await save.connect();
  } catch (error) {
    save.drop();
    throw error instanceof SaveError ? error : new SaveError('create', name, codeOf(error));
  }
  return save;
}

// The message when bytes would not fit in what the file system of name has
// free (for root, the blocks reserved for it too), else ''. Devices, FIFOs,
// sockets and names whose folder cannot be looked at are not counted: their
// save reports what is wrong.
export function roomProblem(name, bytes) {
  let st;
  try {
    st = fs.statSync(name);
  } catch {
    st = null;
  }
  if (st && !st.isFile()) return '';
  const where = st ? name : folderOf(name);
  let fsInfo;
  try {
    if (!st) fs.statSync(where);
    fsInfo = fs.statfsSync(where);
  } catch {
    return '';
  }
  const blocks = process.geteuid() === 0 ? fsInfo.bfree : fsInfo.bavail;
  return bytes > blocks * fsInfo.bsize ? new SaveError('create', name, 'ENOSPC').message : '';
}

const STOP_SIGNALS = ['SIGINT', 'SIGTERM', 'SIGHUP'];

// Runs work (synchronous) with the stop signals held: one that comes
// meanwhile ends the process by it once work is done, so that the name
// holds its old bytes or all the new ones and no temporary is left.
async function withStopSignalsHeld(work) {
  let caught = '';
  const note = (signal) => (caught ||= signal);
  for (const signal of STOP_SIGNALS) process.on(signal, note);
  try {
    work();
  } finally {
    // A signal that came during the work is seen on the loop's next turn.
    await new Promise((resolve) => setImmediate(resolve));
    for (const signal of STOP_SIGNALS) process.off(signal, note);
    if (caught) {
      process.kill(process.pid, caught);
      await new Promise(() => {});
    }
  }
}

// One save under way: write() adds the bytes, commit() puts them in place;
// drop() leaves the name as it was.
class FileSave {
  constructor(name) {
    this.name = name;
    this.way = 'replace';
    this.fd = -1;
    this.own = false; // fd is one of the process's descriptors, not closed here
    this.temporary = '';
    this.bytes = [];
    this.done = false;
  }

  fail(code) {
    throw new SaveError('create', this.name, code);
  }

  open() {
    if (this.name === '') this.fail('ENOENT');
    const target = resolve(this.name);
    this.path = target.path;
    const { st } = target;
    if (target.descriptor >= 0) {
      if (st.isDirectory()) this.fail('EISDIR');
      this.openDescriptor(target.descriptor);
      return;
    }
    if (!target.exists) {
      this.owner = { mode: defaultMode() };
      return;
    }
    if (st.isDirectory()) this.fail('EISDIR');
    if (!st.isFile()) {
      this.openStream(st);
      return;
    }
    fs.accessSync(this.path, W_OK);
    if (!target.open && st.nlink === 1) {
      // Opened for writing, as the rename replaces it: an append-only or
      // immutable file refuses here.
      fs.closeSync(fs.openSync(this.path, O_WRONLY | O_NOCTTY | O_NONBLOCK));
      this.owner = { mode: st.mode & 0o7777, uid: st.uid, gid: st.gid };
      return;
    }
    this.openRewrite();
  }

  openDescriptor(fd) {
    if ((descriptorFlags(fd) & O_ACCMODE) === 0) this.fail('EBADF');
    this.way = 'descriptor';
    this.fd = fd;
    this.own = true;
  }

  // Tries a temporary in the target's folder with the owner (the old
  // file's uid and gid, where there is one) and mode, and removes it again:
  // it is made once more and written in commit(), so that a process killed
  // while drawing leaves none. An old file whose owner cannot be given, or
  // in a folder we may not write, is rewritten in place instead.
  probe() {
    try {
      this.openTemporary();
      this.discard();
    } catch (error) {
      this.discard();
      if (this.owner.uid === undefined || (error.code !== 'EACCES' && error.code !== 'EPERM')) throw error;
      this.openRewrite();
    }
  }

  // The temporary ".NAME.XXXXXX" in the target's folder, with the owner and
  // mode; fchown before fchmod, as it clears the set-user and set-group bits.
  openTemporary() {
    // The base name cut so that the temporary's stays within NAME_MAX bytes.
    let base = baseOf(this.path);
    while (Buffer.byteLength(base) > NAME_MAX - 8) base = [...base].slice(0, -1).join('');
    for (let attempt = 0; this.fd < 0; attempt++) {
      const candidate = `.${base}.${uniqueSuffix()}`;
      const named = `${folderOf(this.path)}/${candidate}`;
      try {
        this.fd = fs.openSync(named, O_CREAT | O_EXCL | O_WRONLY, 0o600);
        this.temporary = named;
      } catch (error) {
        if (error.code !== 'EEXIST' || attempt === 100) throw error;
      }
    }
    const { uid, gid, mode } = this.owner;
    const mine = fs.fstatSync(this.fd);
    if (uid !== undefined && (mine.uid !== uid || mine.gid !== gid)) fs.fchownSync(this.fd, uid, gid);
    fs.fchmodSync(this.fd, mode);
  }

  // A device or FIFO, opened without cutting it; a FIFO without a reader is
  // refused at once (ENXIO) rather than waited for. A socket is connected to
  // by connect().
  openStream(st) {
    this.way = 'stream';
    if (st.isSocket()) this.socket = true;
    else this.fd = fs.openSync(this.path, O_WRONLY | O_NOCTTY | (st.isFIFO() ? O_NONBLOCK : 0));
  }

  connect() {
    return new Promise((resolve, reject) => {
      this.socket = net.createConnection({ path: this.path });
      this.socket.once('error', reject);
      this.socket.once('connect', () => {
        this.socket.off('error', reject);
        this.socket.on('error', (error) => (this.socketError ??= error));
        resolve();
      });
    });
  }

  // The file itself, the new bytes to go after its old end; where it may not
  // be read they wait in memory instead.
  openRewrite() {
    this.way = 'rewrite';
    this.readable = true;
    try {
      this.fd = fs.openSync(this.path, O_RDWR | O_NOCTTY);
    } catch (error) {
      if (error.code !== 'EACCES') throw error;
      this.readable = false;
      this.fd = fs.openSync(this.path, O_WRONLY | O_NOCTTY);
    }
    this.oldSize = fs.fstatSync(this.fd).size;
    this.staged = 0;
  }

  // Adds bytes: a stream, descriptor or rewrite's tail gets them at once, a
  // temporary in commit(). A failure drops the save.
  write(bytes) {
    try {
      if (this.socketError) throw this.socketError;
      if (this.socket) this.socket.write(bytes);
      else if (this.way === 'replace' || (this.way === 'rewrite' && !this.readable)) this.bytes.push(bytes);
      else if (this.way === 'rewrite') {
        writeAll(this.fd, bytes, this.oldSize + this.staged);
        this.staged += bytes.length;
      } else writeAll(this.fd, bytes);
    } catch (error) {
      this.drop();
      throw error instanceof SaveError ? error : new SaveError('write', this.name, codeOf(error));
    }
  }

  // Puts what was written under the name; a failure leaves the name as it
  // was (a stream or descriptor keeps what it got).
  async commit() {
    try {
      if (this.socket) await this.endSocket();
      else if (this.way === 'replace') await withStopSignalsHeld(() => this.finishReplace());
      else if (this.way === 'rewrite') this.finishRewrite();
      else this.close();
      this.done = true;
    } catch (error) {
      this.drop();
      throw error instanceof SaveError ? error : new SaveError('write', this.name, codeOf(error));
    }
  }

  close() {
    const fd = this.fd;
    this.fd = -1;
    if (fd >= 0 && !this.own) fs.closeSync(fd);
  }

  finishReplace() {
    this.openTemporary();
    writeAll(this.fd, Buffer.concat(this.bytes));
    fs.fsyncSync(this.fd);
    this.close();
    try {
      fs.renameSync(this.temporary, this.path);
    } catch (error) {
      this.fail(codeOf(error));
    }
    this.temporary = '';
    try {
      const folder = fs.openSync(folderOf(this.path), O_DIRECTORY);
      fs.fsyncSync(folder);
      fs.closeSync(folder);
    } catch {
      // The file is in place whatever the folder's flush says.
    }
  }

  // The new bytes, from the tail (or memory), over the start of the file;
  // then the file is cut to their length and flushed. Each chunk is read
  // before anything at or after its place is written.
  finishRewrite() {
    this.overwriting = true;
    if (!this.readable) {
      const all = Buffer.concat(this.bytes);
      writeAll(this.fd, all, 0);
      this.staged = all.length;
    } else {
      const chunk = Buffer.alloc(Math.min(this.staged, CHUNK));
      for (let done = 0; done < this.staged; ) {
        const n = fs.readSync(this.fd, chunk, 0, Math.min(chunk.length, this.staged - done), this.oldSize + done);
        if (n <= 0) throw Object.assign(new Error('short read'), { code: 'EIO' });
        writeAll(this.fd, chunk.subarray(0, n), done);
        done += n;
      }
    }
    fs.ftruncateSync(this.fd, this.staged);
    fs.fsyncSync(this.fd);
    this.close();
  }

  endSocket() {
    return new Promise((resolve, reject) => {
      if (this.socketError) reject(this.socketError);
      this.socket.on('error', reject);
      this.socket.end(resolve);
    });
  }

  // A save that was not committed leaves the name as it was.
  drop() {
    if (!this.done) this.discard();
  }

  // Closes what is open and removes the temporary.
  discard() {
    if (this.socket instanceof net.Socket) this.socket.destroy();
    this.socket = undefined;
    if (this.fd >= 0 && this.way === 'rewrite' && this.readable && !this.overwriting) {
      try {
        fs.ftruncateSync(this.fd, this.oldSize);
      } catch {
        // The old bytes are whole; the tail stays.
      }
    }
    try {
      this.close();
    } catch {
      // Nothing more can be done with it.
    }
    if (this.temporary) fs.rmSync(this.temporary, { force: true });
    this.temporary = '';
  }
}
