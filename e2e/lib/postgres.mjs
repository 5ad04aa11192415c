// A PostgreSQL server of a test's or benchmark's own: initdb into a temporary directory, a free
// loopback port, a socket directory inside it, run as the `postgres` user when we are root (the
// server refuses root). Each caller takes fresh databases from it; stop() removes everything.

import { spawnSync } from 'node:child_process';
import { existsSync, rmSync } from 'node:fs';
import { chown, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { freePort } from './ports.mjs';

const binDir = '/usr/lib/postgresql/15/bin';

/** Why a private server cannot run here, or null when it can. */
export function postgresMissing() {
  return existsSync(path.join(binDir, 'initdb')) ? null : `PostgreSQL 15 is not installed (${binDir})`;
}

function asServerUser(program, args) {
  const argv = process.getuid?.() === 0 ? ['runuser', '-u', 'postgres', '--', program, ...args] : [program, ...args];
  const result = spawnSync(argv[0], argv.slice(1), { encoding: 'utf8', timeout: 60000 });
  if (result.status !== 0) throw new Error(`${path.basename(program)} failed: ${result.stderr || result.stdout}`);
  return result.stdout;
}

/** @returns {Promise<{ port: number, createDatabase: () => string, stop: () => Promise<void> }>} */
export async function startPostgres() {
  const missing = postgresMissing();
  if (missing) throw new Error(missing);
  const dir = await mkdtemp(path.join(tmpdir(), 'murmika-pg-'));
  if (process.getuid?.() === 0) {
    const id = (flag) => Number(spawnSync('id', [flag, 'postgres'], { encoding: 'utf8' }).stdout.trim());
    await chown(dir, id('-u'), id('-g'));
  }
  const data = path.join(dir, 'data');
  // C collation and character type: text sorts by bytes and lower() folds ASCII, as in SQLite.
  asServerUser(path.join(binDir, 'initdb'), [
    '-D',
    data,
    '-A',
    'trust',
    '-U',
    'murmika',
    '-E',
    'UTF8',
    '--locale=C',
    '--no-sync',
    '--no-instructions',
  ]);
  const port = await freePort();
  const ctl = (action) =>
    asServerUser(path.join(binDir, 'pg_ctl'), [
      '-D',
      data,
      '-l',
      path.join(dir, 'server.log'),
      '-o',
      `-c listen_addresses=127.0.0.1 -p ${port} -c unix_socket_directories=${dir}`,
      '-w',
      '-s',
      '-m',
      'fast',
      action,
    ]);
  ctl('start');
  let made = 0;
  return {
    port,
    /** A new empty database; its URL (no password: the server trusts loopback). */
    createDatabase() {
      made += 1;
      const name = `murmika_${process.pid}_${made}`;
      asServerUser(path.join(binDir, 'psql'), [
        '-h',
        '127.0.0.1',
        '-p',
        String(port),
        '-U',
        'murmika',
        '-d',
        'postgres',
        '-q',
        '-c',
        `CREATE DATABASE ${name} TEMPLATE template0`,
      ]);
      return `postgresql://murmika@127.0.0.1:${port}/${name}`;
    },
    async stop() {
      try {
        ctl('stop');
      } finally {
        await rm(dir, { recursive: true, force: true });
      }
    },
    /** Stops the server (fast shutdown: connections are cut) and starts it again, same port. */
    restart() {
      ctl('restart');
    },
    /** For process exit, where nothing asynchronous runs any more. */
    stopSync() {
      try {
        ctl('stop');
      } finally {
        rmSync(dir, { recursive: true, force: true });
      }
    },
  };
}

let shared = null;

/** One server for the whole test process, started on first use and removed when it exits. */
export async function sharedPostgres() {
  if (!shared) {
    shared = startPostgres();
    const server = await shared;
    process.once('exit', () => server.stopSync());
    // A test run stopped from outside still removes its server.
    for (const signal of ['SIGINT', 'SIGTERM']) {
      process.once(signal, () => process.exit(128 + (signal === 'SIGINT' ? 2 : 15)));
    }
  }
  return shared;
}
