// Colours chosen by people (role colours) drawn as text on the dark surfaces: a colour too dark to
// read is lifted towards white, keeping its hue, until it reaches the WCAG AA ratio for text.

/** The dark theme's panel surface, which coloured names are drawn on. */
export const SURFACE = '#181b22';
const TEXT_RATIO = 4.5;

function channels(hex: string): [number, number, number] | null {
  const match = /^#?([0-9a-f]{6})$/i.exec(hex.trim());
  if (!match?.[1]) return null;
  const value = Number.parseInt(match[1], 16);
  return [(value >> 16) & 255, (value >> 8) & 255, value & 255];
}

function luminance([r, g, b]: [number, number, number]): number {
  const linear = (channel: number) => {
    const c = channel / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

export function contrastRatio(foreground: string, background: string): number {
  const a = channels(foreground);
  const b = channels(background);
  if (!a || !b) return 1;
  const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x) as [number, number];
  return (light + 0.05) / (dark + 0.05);
}

const hex = (rgb: [number, number, number]) => `#${rgb.map((c) => Math.round(c).toString(16).padStart(2, '0')).join('')}`;

/** The colour itself when it reads on `background`, else the least lighter mix of it with white that does. */
export function readableOn(colour: string, background: string = SURFACE): string {
  const rgb = channels(colour);
  if (!rgb) return colour;
  if (contrastRatio(colour, background) >= TEXT_RATIO) return hex(rgb);
  for (let step = 1; step <= 20; step += 1) {
    const mix = step / 20;
    const lifted = hex(rgb.map((c) => c + (255 - c) * mix) as [number, number, number]);
    if (contrastRatio(lifted, background) >= TEXT_RATIO) return lifted;
  }
  return '#ffffff';
}
