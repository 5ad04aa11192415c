// How much of the member directory the panel draws, and what its end button does. The panel
// draws 120 members at first and 80 more per step; once everything loaded is drawn, a step
// fetches the directory's next page instead.

export const FIRST_WINDOW = 120;
export const WINDOW_STEP = 80;
/** A step starts when the panel is scrolled to within this distance of its end. */
export const NEAR_END_PX = 240;
/** …or when the drawn rows do not fill the panel (content height ≤ visible height + this). */
export const FILL_SLACK_PX = 48;

export type WindowStep = 'draw' | 'fetch' | 'none';
export type EndButton = 'render' | 'fetch' | 'loading' | 'hidden';

export interface WindowState {
  drawn: number;
  loaded: number;
  nextCursor: string | null;
  loading: boolean;
}

export function firstWindow(loaded: number): number {
  return Math.min(loaded, FIRST_WINDOW);
}

/** The drawn count never exceeds what is loaded (a shrinking directory shrinks the window). */
export function clampWindow(drawn: number, loaded: number): number {
  return Math.min(drawn, loaded);
}

export function nextStep(state: WindowState): WindowStep {
  if (state.drawn < state.loaded) return 'draw';
  if (state.nextCursor && !state.loading) return 'fetch';
  return 'none';
}

export function steppedWindow(state: WindowState): number {
  return Math.min(state.loaded, state.drawn + WINDOW_STEP);
}

export function endButton(state: WindowState): EndButton {
  if (state.drawn < state.loaded) return 'render';
  if (state.loading) return 'loading';
  if (state.nextCursor) return 'fetch';
  return 'hidden';
}

/** Whether the scroll position asks for another step. */
export function wantsStep(scroll: { scrollTop: number; scrollHeight: number; clientHeight: number }): boolean {
  const distance = scroll.scrollHeight - scroll.scrollTop - scroll.clientHeight;
  return distance <= NEAR_END_PX || scroll.scrollHeight <= scroll.clientHeight + FILL_SLACK_PX;
}

/** Group counts show only once the directory is complete and not loading. */
export function showsGroupCounts(state: Pick<WindowState, 'nextCursor' | 'loading'>): boolean {
  return !state.nextCursor && !state.loading;
}
