// CPU and memory of process trees, read from /proc: a Chromium instance is its browser process
// (found by its unique profile directory) and every descendant (zygote, renderers, GPU, utility).
// Memory is proportional set size, so pages the processes share count once; CPU is what the
// kernel charged, so waiting for a core on a loaded machine does not count as work.
import { readdirSync, readFileSync } from 'node:fs';

const TICKS_PER_SECOND = 100;

function pssBytes(pid) {
  try {
    const match = /^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'));
    return match ? Number(match[1]) * 1024 : 0;
  } catch {
    return 0;
  }
}

/**
 * CPU ticks of the page's main thread in a renderer process: the process's first thread (Chromium
 * names it CrRendererMain internally but leaves the kernel's name of the main thread alone).
 */
function rendererMainTicks(pid) {
  try {
    if (!readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer')) return 0;
    const text = readFileSync(`/proc/${pid}/task/${pid}/stat`, 'utf8');
    const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
    return Number(fields[11]) + Number(fields[12]);
  } catch {
    return 0;
  }
}

function stat(pid) {
  try {
    const text = readFileSync(`/proc/${pid}/stat`, 'utf8');
    // The command name may hold spaces; the fields after its closing parenthesis are fixed.
    const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
    return { ppid: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]) };
  } catch {
    return null;
  }
}

function allPids() {
  return readdirSync('/proc')
    .filter((name) => /^\d+$/.test(name))
    .map(Number);
}

/** The pid of the process whose command line contains `needle` and whose parent does not. */
export function rootPidWith(needle) {
  const matching = new Set();
  for (const pid of allPids()) {
    try {
      if (readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes(needle)) matching.add(pid);
    } catch {
      // gone meanwhile
    }
  }
  for (const pid of matching) {
    const parent = stat(pid)?.ppid;
    if (!matching.has(parent)) return pid;
  }
  return null;
}

/** CPU seconds of each of a process's threads, by thread id. */
export function threadSeconds(pid) {
  const seconds = new Map();
  let tids = [];
  try {
    tids = readdirSync(`/proc/${pid}/task`);
  } catch {
    return seconds;
  }
  for (const tid of tids) {
    try {
      const text = readFileSync(`/proc/${pid}/task/${tid}/stat`, 'utf8');
      const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
      seconds.set(tid, (Number(fields[11]) + Number(fields[12])) / TICKS_PER_SECOND);
    } catch {
      // ended meanwhile
    }
  }
  return seconds;
}

/** The process and all its descendants, with their summed CPU ticks and resident memory. */
export function treeUsage(rootPid) {
  const children = new Map();
  const stats = new Map();
  for (const pid of allPids()) {
    const entry = stat(pid);
    if (!entry) continue;
    stats.set(pid, entry);
    children.set(entry.ppid, [...(children.get(entry.ppid) ?? []), pid]);
  }
  let ticks = 0;
  let mainTicks = 0;
  let memoryBytes = 0;
  const queue = [rootPid];
  while (queue.length > 0) {
    const pid = queue.pop();
    const entry = stats.get(pid);
    if (!entry) continue;
    ticks += entry.ticks;
    mainTicks += rendererMainTicks(pid);
    memoryBytes += pssBytes(pid);
    queue.push(...(children.get(pid) ?? []));
  }
  return { seconds: ticks / TICKS_PER_SECOND, mainThreadSeconds: mainTicks / TICKS_PER_SECOND, memoryBytes };
}

/**
 * Share of one core each tree used over `ms` of wall time, its renderers' main threads alone, and
 * its memory (PSS) at the end.
 */
export async function measureTrees(trees, ms) {
  const before = Object.fromEntries(Object.entries(trees).map(([name, pid]) => [name, treeUsage(pid)]));
  const started = Date.now();
  await new Promise((resolve) => setTimeout(resolve, ms));
  const wall = (Date.now() - started) / 1000;
  return Object.fromEntries(
    Object.entries(trees).map(([name, pid]) => {
      const after = treeUsage(pid);
      return [
        name,
        {
          corePercent: ((after.seconds - before[name].seconds) / wall) * 100,
          mainThreadPercent: ((after.mainThreadSeconds - before[name].mainThreadSeconds) / wall) * 100,
          memoryMB: after.memoryBytes / 1e6,
        },
      ];
    }),
  );
}
