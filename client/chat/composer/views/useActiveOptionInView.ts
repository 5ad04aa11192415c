// Keeps the highlighted suggestion visible while the keyboard moves through a long list.
import { useLayoutEffect } from 'react';

export function useActiveOptionInView(optionId: string): void {
  useLayoutEffect(() => {
    const option = document.getElementById(optionId);
    // Not every environment lays out (or implements scrolling); nothing to keep in view there.
    if (option && typeof option.scrollIntoView === 'function') option.scrollIntoView({ block: 'nearest' });
  }, [optionId]);
}
