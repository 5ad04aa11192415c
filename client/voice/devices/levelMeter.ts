// The microphone test meter: a level 0..100 from the analyser's frequency bins, and how the ring
// and the 20 bars show it.
export const METER_BAR_COUNT = 20;
const UNLIT_BAR = '#3f4147';

/** Average of the byte bins times 2.5, capped at 100. */
export function levelFromBins(bins: ArrayLike<number>): number {
  if (bins.length === 0) return 0;
  let sum = 0;
  for (let i = 0; i < bins.length; i += 1) sum += bins[i];
  return Math.min(100, (sum / bins.length) * 2.5);
}

export function ringScale(level: number): number {
  return Math.max(0.25, 0.25 + level / 150);
}

export function barColour(index: number, level: number): string {
  if (!(level > index * 5)) return UNLIT_BAR;
  if (index <= 11) return '#4b8eff';
  if (index <= 16) return '#8fb7ff';
  return '#d5e4ff';
}
