import { describe, expect, it } from 'vitest';
import { contrastRatio, readableOn, SURFACE } from './contrast';

describe('readableOn the dark surface', () => {
  it.each(['#1f3b73', '#895122', '#000000', '#e67e22', '#99aab5', '#5865f2', '#ff0000'])('%s becomes readable text', (colour) => {
    expect(contrastRatio(readableOn(colour), SURFACE)).toBeGreaterThanOrEqual(4.5);
  });

  it('keeps a colour that already reads, and leaves a malformed one alone', () => {
    expect(readableOn('#e67e22')).toBe('#e67e22');
    expect(readableOn('teal')).toBe('teal');
  });

  it('measures the WCAG ratio', () => {
    expect(contrastRatio('#ffffff', '#000000')).toBeCloseTo(21, 5);
    expect(contrastRatio('#606571', SURFACE)).toBeCloseTo(2.95, 1);
  });
});
